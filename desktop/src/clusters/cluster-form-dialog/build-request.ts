import { ClusterRequest } from '../cluster.model';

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
  readOnly: boolean;
}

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
    readOnly: v.readOnly,
  };
}
