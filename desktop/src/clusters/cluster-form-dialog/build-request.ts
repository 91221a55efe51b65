import { ClusterRequest, SchemaRegistryAuth } from '../cluster.model';

/** Raw values of every field of the cluster form. */
export interface ClusterFormValue {
  name: string;
  bootstrapServers: string;
  description: string;
  color: string;
  securityProtocol: string;
  saslMechanism: string;
  saslUsername: string;
  saslPassword: string;
  oauthTokenEndpoint: string;
  oauthClientId: string;
  oauthClientSecret: string;
  oauthScope: string;
  sslTruststoreLocation: string;
  sslTruststorePassword: string;
  sslKeystoreLocation: string;
  sslKeystorePassword: string;
  sslKeyPassword: string;
  schemaRegistryUrl: string;
  schemaRegistryAuth: SchemaRegistryAuth;
  schemaRegistryUsername: string;
  schemaRegistryPassword: string;
  schemaRegistryToken: string;
  /** "connection": the connection's truststore; "own": the location and password below. */
  schemaRegistryTrust: 'connection' | 'own';
  schemaRegistryTruststoreLocation: string;
  schemaRegistryTruststorePassword: string;
  readOnly: boolean;
}

/** The registry fields of the form, for telling whether the user touched any of them. */
export const REGISTRY_FIELDS = [
  'schemaRegistryUrl',
  'schemaRegistryAuth',
  'schemaRegistryUsername',
  'schemaRegistryPassword',
  'schemaRegistryToken',
  'schemaRegistryTrust',
  'schemaRegistryTruststoreLocation',
  'schemaRegistryTruststorePassword',
] as const;

export const usesSasl = (protocol: string) => protocol === 'SASL_PLAINTEXT' || protocol === 'SASL_SSL';
export const usesSsl = (protocol: string) => protocol === 'SSL' || protocol === 'SASL_SSL';
export const isOauth = (protocol: string, mechanism: string) => usesSasl(protocol) && mechanism === 'OAUTHBEARER';
export const isUserPass = (protocol: string, mechanism: string) => usesSasl(protocol) && mechanism !== 'OAUTHBEARER';

function blankToNull(value: string | null | undefined): string | null {
  const trimmed = (value ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

/** The request for the form's values: fields that do not apply to the protocol are sent as null. */
export function buildRequest(v: ClusterFormValue): ClusterRequest {
  const protocol = v.securityProtocol;
  const sasl = usesSasl(protocol);
  const userPass = isUserPass(protocol, v.saslMechanism);
  const oauth = isOauth(protocol, v.saslMechanism);
  const ssl = usesSsl(protocol);
  const when = (applies: boolean, value: string) => (applies ? blankToNull(value) : null);
  const registryUrl = blankToNull(v.schemaRegistryUrl);
  const registry = registryUrl !== null;
  const auth: SchemaRegistryAuth = registry ? v.schemaRegistryAuth : 'NONE';
  const ownTrust = registry && v.schemaRegistryTrust === 'own';
  return {
    name: v.name.trim(),
    bootstrapServers: v.bootstrapServers.trim(),
    description: blankToNull(v.description),
    color: v.color,
    securityProtocol: protocol,
    saslMechanism: sasl ? v.saslMechanism : null,
    saslUsername: when(userPass, v.saslUsername),
    saslPassword: when(userPass, v.saslPassword),
    oauthTokenEndpoint: when(oauth, v.oauthTokenEndpoint),
    oauthClientId: when(oauth, v.oauthClientId),
    oauthClientSecret: when(oauth, v.oauthClientSecret),
    oauthScope: when(oauth, v.oauthScope),
    sslTruststoreLocation: when(ssl, v.sslTruststoreLocation),
    sslTruststorePassword: when(ssl, v.sslTruststorePassword),
    sslKeystoreLocation: when(ssl, v.sslKeystoreLocation),
    sslKeystorePassword: when(ssl, v.sslKeystorePassword),
    sslKeyPassword: when(ssl, v.sslKeyPassword),
    schemaRegistryUrl: registryUrl,
    schemaRegistryAuth: auth,
    schemaRegistryUsername: when(auth === 'BASIC', v.schemaRegistryUsername),
    schemaRegistryPassword: when(auth === 'BASIC', v.schemaRegistryPassword),
    schemaRegistryToken: when(auth === 'BEARER', v.schemaRegistryToken),
    schemaRegistryTruststoreLocation: when(ownTrust, v.schemaRegistryTruststoreLocation),
    schemaRegistryTruststorePassword: when(ownTrust, v.schemaRegistryTruststorePassword),
    readOnly: v.readOnly,
  };
}
