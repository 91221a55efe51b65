import { ClusterFormValue, buildRequest } from './build-request';

const form = (over: Partial<ClusterFormValue>): ClusterFormValue => ({
  name: 'Prod',
  bootstrapServers: 'b1:9092',
  description: '',
  color: '#23408e',
  securityProtocol: 'PLAINTEXT',
  saslMechanism: 'PLAIN',
  saslUsername: 'alice',
  saslPassword: 'secret',
  oauthTokenEndpoint: 'https://idp/token',
  oauthClientId: 'client',
  oauthClientSecret: 'csecret',
  oauthScope: 'kafka',
  sslTruststoreLocation: '/trust.jks',
  sslTruststorePassword: 'tpw',
  sslKeystoreLocation: '/key.jks',
  sslKeystorePassword: 'kpw',
  sslKeyPassword: 'keypw',
  schemaRegistryUrl: '',
  schemaRegistryAuth: 'NONE',
  schemaRegistryUsername: 'sr-user',
  schemaRegistryPassword: 'sr-pw',
  schemaRegistryToken: 'sr-token',
  schemaRegistryTrust: 'connection',
  schemaRegistryTruststoreLocation: '/sr-trust.jks',
  schemaRegistryTruststorePassword: 'sr-tpw',
  readOnly: false,
  ...over,
});

const SASL_FIELDS = ['saslUsername', 'saslPassword'] as const;
const OAUTH_FIELDS = ['oauthTokenEndpoint', 'oauthClientId', 'oauthClientSecret', 'oauthScope'] as const;
const SSL_FIELDS = ['sslTruststoreLocation', 'sslTruststorePassword', 'sslKeystoreLocation', 'sslKeystorePassword', 'sslKeyPassword'] as const;

describe('buildRequest', () => {
  it.each([
    // protocol, mechanism, sent mechanism, user/pass sent, oauth sent, ssl sent
    ['PLAINTEXT', 'SCRAM_SHA_256', null, false, false, false],
    ['SSL', 'PLAIN', null, false, false, true],
    ['SASL_PLAINTEXT', 'SCRAM_SHA_512', 'SCRAM_SHA_512', true, false, false],
    ['SASL_PLAINTEXT', 'OAUTHBEARER', 'OAUTHBEARER', false, true, false],
    ['SASL_SSL', 'PLAIN', 'PLAIN', true, false, true],
    ['SASL_SSL', 'OAUTHBEARER', 'OAUTHBEARER', false, true, true],
  ])('%s with %s sends only the fields that apply', (securityProtocol, saslMechanism, mechanism, userPass, oauth, ssl) => {
    const request = buildRequest(form({ securityProtocol, saslMechanism }));
    expect(Object.keys(request)).toHaveLength(25);
    expect(request.securityProtocol).toBe(securityProtocol);
    expect(request.saslMechanism).toBe(mechanism);
    for (const key of SASL_FIELDS) expect(request[key] !== null).toBe(userPass);
    for (const key of OAUTH_FIELDS) expect(request[key] !== null).toBe(oauth);
    for (const key of SSL_FIELDS) expect(request[key] !== null).toBe(ssl);
  });

  it('trims every text, secrets included, and sends blanks as null', () => {
    const request = buildRequest(
      form({
        name: '  Prod  ',
        bootstrapServers: ' b1:9092,b2:9092 ',
        description: '   ',
        securityProtocol: 'SASL_SSL',
        saslMechanism: 'SCRAM_SHA_256',
        saslUsername: '',
        saslPassword: ' pw ',
        sslTruststoreLocation: '  ',
      }),
    );
    expect(request).toMatchObject({
      name: 'Prod',
      bootstrapServers: 'b1:9092,b2:9092',
      description: null,
      color: '#23408e',
      saslUsername: null,
      saslPassword: 'pw',
      sslTruststoreLocation: null,
      sslTruststorePassword: 'tpw',
    });
  });

  it.each([
    // url, auth, trust, what is sent besides the URL
    ['', 'BASIC', 'own', { schemaRegistryAuth: 'NONE' }],
    ['  ', 'BEARER', 'connection', { schemaRegistryAuth: 'NONE' }],
    ['http://sr:8081', 'NONE', 'connection', { schemaRegistryAuth: 'NONE' }],
    ['http://sr:8081', 'BASIC', 'connection', { schemaRegistryAuth: 'BASIC', schemaRegistryUsername: 'sr-user', schemaRegistryPassword: 'sr-pw' }],
    ['https://sr:8081', 'BEARER', 'own', {
      schemaRegistryAuth: 'BEARER',
      schemaRegistryToken: 'sr-token',
      schemaRegistryTruststoreLocation: '/sr-trust.jks',
      schemaRegistryTruststorePassword: 'sr-tpw',
    }],
  ] as const)('a registry URL %j with %s auth and %s trust sends only its own secrets', (url, auth, trust, sent) => {
    const request = buildRequest(form({ schemaRegistryUrl: url, schemaRegistryAuth: auth, schemaRegistryTrust: trust }));
    const registry = Object.fromEntries(Object.entries(request).filter(([key, value]) => key.startsWith('schemaRegistry') && value !== null));
    const expected: Record<string, string> = { ...sent };
    if (url.trim() !== '') expected['schemaRegistryUrl'] = url;
    expect(registry).toEqual(expected);
  });
});
