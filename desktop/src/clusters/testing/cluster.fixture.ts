import { Cluster } from '../cluster.model';

/** A saved PLAINTEXT connection with no secrets, for tests. */
export function cluster(id: string, name: string, over: Partial<Cluster> = {}): Cluster {
  return {
    id,
    name,
    description: null,
    color: null,
    bootstrapServers: 'localhost:9092',
    securityProtocol: 'PLAINTEXT',
    saslMechanism: null,
    oauthTokenEndpoint: null,
    oauthScope: null,
    sslTruststoreLocation: null,
    sslKeystoreLocation: null,
    createdAt: '2026-01-05T15:04:05Z',
    createdBy: null,
    hasSaslCredentials: false,
    hasOauthCredentials: false,
    hasSslKeystore: false,
    hasSslTruststorePassword: false,
    hasSslKeyPassword: false,
    schemaRegistryUrl: null,
    schemaRegistryAuth: 'NONE',
    schemaRegistryUsername: null,
    schemaRegistryTruststoreLocation: null,
    hasSchemaRegistryPassword: false,
    hasSchemaRegistryToken: false,
    readOnly: false,
    ...over,
  };
}
