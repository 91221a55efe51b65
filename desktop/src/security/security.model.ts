/** One ACL binding, with Kafka's own enum names. */
export interface AclBinding {
  principal: string;
  host: string;
  operation: string;
  permission: 'ALLOW' | 'DENY';
  resourceType: string;
  resourceName: string;
  patternType: string;
}

/** The list's filters; an empty text leaves the filter out. */
export interface AclFilter {
  principal: string;
  resourceType: string;
  resourceName: string;
  patternType: string;
  operation: string;
  permission: string;
}

export const NO_FILTER: AclFilter = {
  principal: '',
  resourceType: '',
  resourceName: '',
  patternType: '',
  operation: '',
  permission: '',
};

export interface AccessCheck {
  allowed: boolean;
  decidedBy: AclBinding | null;
  reason: string;
}

export interface AccessCheckRequest {
  principal: string;
  host: string;
  operation: string;
  resourceType: string;
  resourceName: string;
}

export interface QuotaEntity {
  user?: string;
  clientId?: string;
  ip?: string;
}

export interface Quota {
  entity: QuotaEntity;
  values: Record<string, number>;
}

export interface ScramCredential {
  mechanism: ScramMechanism;
  iterations: number;
}

export interface ScramUser {
  user: string;
  credentials: ScramCredential[];
}

export type ScramMechanism = 'SCRAM_SHA_256' | 'SCRAM_SHA_512';

/** The agent's `error` for a cluster without an authorizer: the views show it as their empty state. */
export const NO_AUTHORIZER = 'no-authorizer';

export const RESOURCE_TYPES = ['TOPIC', 'GROUP', 'CLUSTER', 'TRANSACTIONAL_ID', 'DELEGATION_TOKEN', 'USER'] as const;
export const PATTERN_TYPES = ['LITERAL', 'PREFIXED'] as const;
export const OPERATIONS = [
  'ALL',
  'READ',
  'WRITE',
  'CREATE',
  'DELETE',
  'ALTER',
  'DESCRIBE',
  'CLUSTER_ACTION',
  'DESCRIBE_CONFIGS',
  'ALTER_CONFIGS',
  'IDEMPOTENT_WRITE',
  'CREATE_TOKENS',
  'DESCRIBE_TOKENS',
  'TWO_PHASE_COMMIT',
] as const;
export const QUOTA_NAMES = [
  'producer_byte_rate',
  'consumer_byte_rate',
  'request_percentage',
  'controller_mutation_rate',
  'connection_creation_rate',
] as const;

/** "User:alice" for "alice"; a principal that already names its type is kept. */
export function withUserPrefix(principal: string): string {
  const trimmed = principal.trim();
  return trimmed === '' || trimmed.includes(':') ? trimmed : `User:${trimmed}`;
}

/** How a quota entity reads in a row: "user alice, client app". */
export function entityLabel(entity: QuotaEntity): string {
  const parts: string[] = [];
  if (entity.user !== undefined) parts.push(`user ${entity.user}`);
  if (entity.clientId !== undefined) parts.push(`client ${entity.clientId}`);
  if (entity.ip !== undefined) parts.push(`IP ${entity.ip}`);
  return parts.join(', ');
}

/** One binding in words, for confirmations: "ALLOW READ on TOPIC orders (LITERAL) for User:alice from *". */
export function bindingLabel(b: AclBinding): string {
  return `${b.permission} ${b.operation} on ${b.resourceType} ${b.resourceName} (${b.patternType}) for ${b.principal} from ${b.host}`;
}

/** The bindings that apply to one topic or group; `note` says why one that names another resource applies. */
export interface ResourceAccess {
  resourceType: string;
  resourceName: string;
  bindings: { binding: AclBinding; note: string | null }[];
}
