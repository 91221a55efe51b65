/** One entry of the breadcrumb; an entry without a link is plain text. */
export interface Crumb {
  label: string;
  link?: string;
}

/** One sidebar entry under "Active cluster"; `path` is the view's route below /clusters/{id}. */
export interface ClusterView {
  label: string;
  icon: string;
  path: string;
  /** False until the view's page exists: the entry is then shown as coming and never navigates. */
  ready: boolean;
}

export const CLUSTER_VIEWS: readonly ClusterView[] = [
  { label: 'Overview', icon: 'clusters', path: 'overview', ready: true },
  { label: 'Topics', icon: 'topics', path: 'topics', ready: true },
  { label: 'Consumer groups', icon: 'groups', path: 'consumer-groups', ready: true },
  { label: 'Schemas', icon: 'messages', path: 'schemas', ready: true },
  { label: 'Brokers', icon: 'partition', path: 'brokers', ready: true },
  { label: 'ACLs', icon: 'shield', path: 'acls', ready: true },
  { label: 'Quotas', icon: 'gauge', path: 'quotas', ready: true },
  { label: 'Users', icon: 'user', path: 'users', ready: true },
];

/** The cluster id in a route path, exactly as written there (not decoded); null outside a cluster. */
export function activeClusterId(url: string): string | null {
  return /\/clusters\/([^/?]+)/.exec(url)?.[1] ?? null;
}

/** Views of one level, whose crumb is their name. */
const PLAIN_CRUMBS: Record<string, string> = {
  acls: 'ACLs',
  quotas: 'Quotas',
  users: 'Users',
  health: 'Health',
  reassignments: 'Reassignments',
};

export function breadcrumb(url: string): Crumb[] {
  const [s0, s1, s2, s3, s4] = url.split('?')[0].split('/').filter((piece) => piece !== '');
  if (s0 === 'dashboard') {
    return [{ label: 'Dashboard' }];
  }
  if (s0 !== 'clusters') {
    return [];
  }
  const crumbs: Crumb[] = [{ label: 'Clusters', link: '/clusters' }];
  if (s1 === undefined) {
    return crumbs;
  }
  const base = `/clusters/${s1}`;
  const plain = PLAIN_CRUMBS[s2 ?? ''];
  if (s2 === 'overview') {
    crumbs.push({ label: 'Overview' });
  } else if (s2 === 'brokers') {
    crumbs.push({ label: 'Brokers', link: s3 !== undefined ? `${base}/brokers` : undefined });
    if (s3 !== undefined) {
      crumbs.push({ label: s3 === 'default' ? 'Cluster default' : `Broker ${decodeSegment(s3)}` });
    }
  } else if (plain !== undefined) {
    crumbs.push({ label: plain });
  } else if (s2 === 'consumer-groups') {
    crumbs.push({ label: 'Consumer groups', link: s3 !== undefined ? `${base}/consumer-groups` : undefined });
    if (s3 !== undefined) {
      crumbs.push({ label: decodeSegment(s3) });
    }
  } else if (s2 === 'schemas') {
    crumbs.push({ label: 'Schemas', link: s3 !== undefined ? `${base}/schemas` : undefined });
    if (s3 !== undefined) {
      crumbs.push({ label: decodeSegment(s3) });
    }
  } else if (s2 === 'topics') {
    crumbs.push({ label: 'Topics', link: s3 !== undefined ? `${base}/topics` : undefined });
    if (s3 !== undefined) {
      crumbs.push({ label: decodeSegment(s3), link: s4 !== undefined ? `${base}/topics/${s3}` : undefined });
      if (s4 === 'messages') {
        crumbs.push({ label: 'Messages' });
      } else if (s4 === 'produce') {
        crumbs.push({ label: 'Produce' });
      }
    }
  }
  return crumbs;
}

/** Host and port of an origin; the text unchanged when it is not a URL. */
export function agentHost(origin: string): string {
  try {
    return new URL(origin).host || origin;
  } catch {
    return origin;
  }
}

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}
