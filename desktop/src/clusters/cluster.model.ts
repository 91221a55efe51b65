export type SecurityProtocol = 'PLAINTEXT' | 'SSL' | 'SASL_PLAINTEXT' | 'SASL_SSL';
export type SaslMechanism = 'PLAIN' | 'SCRAM_SHA_256' | 'SCRAM_SHA_512' | 'OAUTHBEARER';
export type SchemaRegistryAuth = 'NONE' | 'BASIC' | 'BEARER';

/** A saved connection as the agent returns it; secrets never travel back, only the has* flags. */
export interface Cluster {
  id: string;
  name: string;
  description: string | null;
  color: string | null;
  bootstrapServers: string;
  securityProtocol: SecurityProtocol | string;
  saslMechanism: SaslMechanism | string | null;
  oauthTokenEndpoint: string | null;
  oauthScope: string | null;
  sslTruststoreLocation: string | null;
  sslKeystoreLocation: string | null;
  createdAt: string | number;
  createdBy: string | null;
  hasSaslCredentials: boolean;
  hasOauthCredentials: boolean;
  hasSslKeystore: boolean;
  hasSslTruststorePassword: boolean;
  hasSslKeyPassword: boolean;
  /** Null: the connection names no schema registry. */
  schemaRegistryUrl: string | null;
  schemaRegistryAuth: SchemaRegistryAuth | null;
  schemaRegistryUsername: string | null;
  /** Null: the registry is trusted with the connection's truststore. */
  schemaRegistryTruststoreLocation: string | null;
  hasSchemaRegistryPassword: boolean;
  hasSchemaRegistryToken: boolean;
  /** The agent refuses every write to the cluster; editing the connection stays allowed. */
  readOnly: boolean;
}

/** Body of create, update and the pre-save test: every field present, null where it does not apply. */
export interface ClusterRequest {
  name: string;
  bootstrapServers: string;
  description: string | null;
  color: string;
  securityProtocol: string;
  saslMechanism: string | null;
  saslUsername: string | null;
  saslPassword: string | null;
  oauthTokenEndpoint: string | null;
  oauthClientId: string | null;
  oauthClientSecret: string | null;
  oauthScope: string | null;
  sslTruststoreLocation: string | null;
  sslTruststorePassword: string | null;
  sslKeystoreLocation: string | null;
  sslKeystorePassword: string | null;
  sslKeyPassword: string | null;
  schemaRegistryUrl: string | null;
  schemaRegistryAuth: SchemaRegistryAuth;
  schemaRegistryUsername: string | null;
  schemaRegistryPassword: string | null;
  schemaRegistryToken: string | null;
  schemaRegistryTruststoreLocation: string | null;
  schemaRegistryTruststorePassword: string | null;
  readOnly: boolean;
}

export interface ConnectionTestResult {
  success: boolean;
  message: string;
  kafkaClusterId: string;
  brokerCount: number;
  durationMs: number;
}

/** The answer of "Test registry": the sentence says what failed, or how many subjects the registry holds. */
export interface RegistryTestResult {
  success: boolean;
  message: string;
  subjectCount: number | null;
}

export interface ClusterBroker {
  id: number;
  host: string;
  port: number;
  rack: string | null;
  controller: boolean;
}

export interface ClusterController {
  id: number;
  host: string | null;
  port: number | null;
  leader: boolean;
}

export interface ClusterConfigEntry {
  name: string;
  value: string | null;
  readOnly: boolean;
  sensitive: boolean;
  isDefault: boolean;
}

export interface ClusterOverview {
  kafkaClusterId: string;
  controllerId: number | null;
  brokerCount: number;
  brokers: ClusterBroker[];
  controllers: ClusterController[];
  configs: ClusterConfigEntry[];
}
