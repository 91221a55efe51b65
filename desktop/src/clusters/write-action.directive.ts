import { Directive, ElementRef, OnDestroy, booleanAttribute, computed, inject, input } from '@angular/core';
import { ClusterStore } from './cluster.store';

/** The sentence the agent answers a write to a read-only connection with; the console shows the same. */
export function readOnlySentence(name: string): string {
  return `“${name}” is read-only in Nerio. Turn off Read-only in its connection to change it.`;
}

/**
 * Marks a control that changes a cluster (`appWrite` is its id). On a read-only connection the control is
 * disabled (aria-disabled, so its tooltip still shows on hover) and its clicks stop here, before any handler.
 * `reason()` is the sentence for the control's tooltip. A courtesy only: the agent enforces the flag.
 * The flags come from the cluster list, which the app shell loads. `appWriteLocked` adds a control's own lock (an internal topic) to the disabled state.
 */
@Directive({
  selector: '[appWrite]',
  exportAs: 'write',
  host: { '[attr.aria-disabled]': 'reason() || appWriteLocked() ? true : null' },
})
export class WriteActionDirective implements OnDestroy {
  private readonly clusters = inject(ClusterStore);
  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;

  readonly appWrite = input.required<string>();
  readonly appWriteLocked = input(false, { transform: booleanAttribute });

  /** The reason the control is disabled, or '' when the connection takes writes. */
  readonly reason = computed(() => {
    const cluster = this.clusters.items().find((c) => c.id === this.appWrite());
    return cluster?.readOnly ? readOnlySentence(cluster.name) : '';
  });

  // Capture phase on the element itself runs before the handlers bound in templates.
  private readonly block = (event: Event) => {
    if (this.reason()) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  };

  constructor() {
    this.host.addEventListener('click', this.block, true);
    this.host.addEventListener('submit', this.block, true);
  }

  ngOnDestroy(): void {
    this.host.removeEventListener('click', this.block, true);
    this.host.removeEventListener('submit', this.block, true);
  }
}
