import { clientHost } from './consumer-group.model';

describe('clientHost', () => {
  it.each([
    ['/127.0.0.1', '127.0.0.1'],
    ['/10.0.0.7', '10.0.0.7'],
    ['worker-3/10.0.0.7', 'worker-3/10.0.0.7'],
    ['/0:0:0:0:0:0:0:1', '0:0:0:0:0:0:0:1'],
    ['', ''],
    [null, ''],
  ])('shows %j as %j', (host, shown) => {
    expect(clientHost(host)).toBe(shown);
  });
});
