import { ChangeDetectionStrategy, Component, effect, inject, input, signal, untracked } from '@angular/core';
import { firstValueFrom } from 'rxjs';
import { errorBody } from '../../shared/api/error-body';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { NO_AUTHORIZER, ResourceAccess } from '../security.model';
import { SecurityService } from '../security.service';

type Load = { state: 'loading' } | { state: 'done'; access: ResourceAccess } | { state: 'no-authorizer' } | { state: 'failed' };

/** The "Access" tab of a topic or a group: the bindings that apply to it, and why a pattern applies. */
@Component({
  selector: 'app-access-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [SpinnerComponent],
  template: `
    @switch (load().state) {
      @case ('loading') {
        <p class="loading-line pad"><app-spinner [size]="16" /> Finding the bindings that apply…</p>
      }
      @case ('no-authorizer') {
        <p class="pad muted">This cluster has no authorizer, so it has no ACLs.</p>
      }
      @case ('failed') {
        <p class="pad failed">Could not load the bindings.</p>
      }
      @default {
        @let bindings = access()?.bindings ?? [];
        @if (bindings.length === 0) {
          <p class="pad muted">No ACL binding applies to this {{ noun() }}, so only super users may use it.</p>
        } @else {
          <table class="table" aria-label="Bindings that apply">
            <thead>
              <tr><th>Principal</th><th>Host</th><th>Operation</th><th>Permission</th><th>Pattern</th><th>Why</th></tr>
            </thead>
            <tbody>
              @for (a of bindings; track $index) {
                <tr>
                  <td class="mono">{{ a.binding.principal }}</td>
                  <td class="mono">{{ a.binding.host }}</td>
                  <td>{{ a.binding.operation }}</td>
                  <td><span class="badge" [class]="a.binding.permission === 'ALLOW' ? 'badge-success' : 'badge-neutral'">{{ a.binding.permission }}</span></td>
                  <td><span class="mono">{{ a.binding.resourceName }}</span><span class="muted"> · {{ a.binding.patternType }}</span></td>
                  <td class="muted">{{ a.note ?? 'Names this ' + noun() + '.' }}</td>
                </tr>
              }
            </tbody>
          </table>
        }
      }
    }
  `,
  styles: `
    .pad { padding: 16px; margin: 0; }
  `,
})
export class AccessPanelComponent {
  private readonly security = inject(SecurityService);

  readonly clusterId = input.required<string>();
  readonly kind = input.required<'topics' | 'consumer-groups'>();
  readonly name = input.required<string>();

  protected readonly load = signal<Load>({ state: 'loading' });
  protected readonly access = () => {
    const load = this.load();
    return load.state === 'done' ? load.access : null;
  };
  protected readonly noun = () => (this.kind() === 'topics' ? 'topic' : 'group');

  constructor() {
    effect(() => {
      const [clusterId, kind, name] = [this.clusterId(), this.kind(), this.name()];
      untracked(() => void this.fetch(clusterId, kind, name));
    });
  }

  private async fetch(clusterId: string, kind: 'topics' | 'consumer-groups', name: string): Promise<void> {
    this.load.set({ state: 'loading' });
    try {
      const access = await firstValueFrom(this.security.resourceAccess(clusterId, kind, name));
      this.load.set({ state: 'done', access });
    } catch (failure) {
      this.load.set({ state: errorBody(failure).error === NO_AUTHORIZER ? 'no-authorizer' : 'failed' });
    }
  }
}
