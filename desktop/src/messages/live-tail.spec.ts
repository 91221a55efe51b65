import { LIVE_TAIL_DISCONNECTED, followStream } from './live-tail';
import { MessageRecord } from './message.model';
import { FakeEventStream, record } from './testing/fake-event-stream';

describe('followStream', () => {
  let stream: FakeEventStream;
  let records: MessageRecord[];
  let errors: string[];

  beforeEach(() => {
    stream = new FakeEventStream('http://agent/stream');
    records = [];
    errors = [];
  });

  const follow = () =>
    followStream(
      stream,
      (r) => records.push(r),
      (e) => errors.push(e),
    );

  it('hands over each record in order and drops events that are not JSON or not messages', () => {
    follow();
    stream.open();
    const first = record({ offset: 1 });
    const second = record({ offset: 2, key: null, keyEncoding: 'NULL', headers: [{ key: 'h', value: 'v', encoding: 'STRING' }] });
    stream.emitRecord(first);
    stream.emit('not json {');
    stream.emit(JSON.stringify(record({ offset: 99 })), 'heartbeat');
    stream.emitRecord(second);
    expect(records).toEqual([first, second]);
    expect(errors).toEqual([]);
  });

  it('stays quiet while the client reconnects by itself, and goes on receiving afterwards', () => {
    follow();
    stream.open();
    stream.drop();
    stream.drop();
    stream.open();
    stream.emitRecord(record({ offset: 7 }));
    expect(errors).toEqual([]);
    expect(records.map((r) => r.offset)).toEqual([7]);
    expect(stream.closed).toBe(false);
  });

  it('reports a stream closed for good once, and closes it', () => {
    follow();
    stream.fail();
    stream.fail();
    stream.emitRecord(record());
    expect(errors).toEqual([LIVE_TAIL_DISCONNECTED]);
    expect(records).toEqual([]);
    expect(stream.closed).toBe(true);
  });

  it('lets nothing through after stop, and stops only once', () => {
    const handle = follow();
    stream.open();
    stream.emitRecord(record({ offset: 1 }));
    handle.stop();
    expect(stream.closed).toBe(true);
    stream.emitRecord(record({ offset: 2 }));
    stream.fail();
    handle.stop();
    expect(records.map((r) => r.offset)).toEqual([1]);
    expect(errors).toEqual([]);
  });
});
