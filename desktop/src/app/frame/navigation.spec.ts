import { routes } from '../app.routes';
import { CLUSTER_VIEWS, Crumb, activeClusterId, agentHost, breadcrumb } from './navigation';

describe('frame navigation rules', () => {
  it.each<[string, Crumb[]]>([
    ['/dashboard', [{ label: 'Dashboard' }]],
    ['/nonsense', []],
    ['/clusters', [{ label: 'Clusters', link: '/clusters' }]],
    ['/clusters?x=1', [{ label: 'Clusters', link: '/clusters' }]],
    ['/clusters/abc/overview', [{ label: 'Clusters', link: '/clusters' }, { label: 'Overview' }]],
    ['/clusters/abc/acls', [{ label: 'Clusters', link: '/clusters' }, { label: 'ACLs' }]],
    ['/clusters/abc/quotas?x=1', [{ label: 'Clusters', link: '/clusters' }, { label: 'Quotas' }]],
    ['/clusters/abc/users', [{ label: 'Clusters', link: '/clusters' }, { label: 'Users' }]],
    ['/clusters/abc/topics', [{ label: 'Clusters', link: '/clusters' }, { label: 'Topics', link: undefined }]],
    ['/clusters/abc/brokers', [{ label: 'Clusters', link: '/clusters' }, { label: 'Brokers', link: undefined }]],
    ['/clusters/abc/brokers/2', [{ label: 'Clusters', link: '/clusters' }, { label: 'Brokers', link: '/clusters/abc/brokers' }, { label: 'Broker 2' }]],
    ['/clusters/abc/brokers/default', [{ label: 'Clusters', link: '/clusters' }, { label: 'Brokers', link: '/clusters/abc/brokers' }, { label: 'Cluster default' }]],
    ['/clusters/abc/health', [{ label: 'Clusters', link: '/clusters' }, { label: 'Health' }]],
    ['/clusters/abc/reassignments', [{ label: 'Clusters', link: '/clusters' }, { label: 'Reassignments' }]],
    [
      '/clusters/abc/topics/orders%2Feu/messages',
      [
        { label: 'Clusters', link: '/clusters' },
        { label: 'Topics', link: '/clusters/abc/topics' },
        { label: 'orders/eu', link: '/clusters/abc/topics/orders%2Feu' },
        { label: 'Messages' },
      ],
    ],
    [
      '/clusters/abc/topics/t1/produce?from=x',
      [
        { label: 'Clusters', link: '/clusters' },
        { label: 'Topics', link: '/clusters/abc/topics' },
        { label: 't1', link: '/clusters/abc/topics/t1' },
        { label: 'Produce' },
      ],
    ],
    [
      '/clusters/abc/consumer-groups/my%20group',
      [
        { label: 'Clusters', link: '/clusters' },
        { label: 'Consumer groups', link: '/clusters/abc/consumer-groups' },
        { label: 'my group' },
      ],
    ],
    ['/clusters/abc/schemas', [{ label: 'Clusters', link: '/clusters' }, { label: 'Schemas', link: undefined }]],
    [
      '/clusters/abc/schemas/orders-value%2Fv2',
      [{ label: 'Clusters', link: '/clusters' }, { label: 'Schemas', link: '/clusters/abc/schemas' }, { label: 'orders-value/v2' }],
    ],
    ['/clusters/abc/topics/bad%E0', [{ label: 'Clusters', link: '/clusters' }, { label: 'Topics', link: '/clusters/abc/topics' }, { label: 'bad%E0', link: undefined }]],
  ])('breadcrumb of %s', (url, crumbs) => {
    expect(breadcrumb(url)).toEqual(crumbs);
  });

  it.each([
    ['/clusters', null],
    ['/dashboard', null],
    ['/clusters/abc', 'abc'],
    ['/clusters/a%2Fb/topics', 'a%2Fb'],
    ['/clusters/abc?tab=1', 'abc'],
  ])('active cluster of %s is %s', (url, id) => {
    expect(activeClusterId(url)).toBe(id);
  });

  it.each([
    ['http://127.0.0.1:8090', '127.0.0.1:8090'],
    ['http://127.0.0.1:51234', '127.0.0.1:51234'],
    ['not a url', 'not a url'],
  ])('agent host of %s', (origin, host) => {
    expect(agentHost(origin)).toBe(host);
  });

  // A link to a view without a route would end, silently, on the cluster list.
  it.each(CLUSTER_VIEWS.map((view) => [view.label, view] as const))('links the %s entry exactly when its view has a route', (_label, view) => {
    const paths = routes.flatMap((route) => route.children ?? []).map((route) => route.path);
    expect(view.ready).toBe(paths.includes(`clusters/:clusterId/${view.path}`));
  });
});
