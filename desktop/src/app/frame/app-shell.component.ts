import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router, RouterLink, RouterLinkActive, RouterOutlet } from '@angular/router';
import { filter, map } from 'rxjs';
import { IconComponent } from '../../shared/icon/icon.component';
import { LogoComponent } from '../../shared/logo/logo.component';
import { ThemePreference, ThemeService } from '../../shared/theme/theme.service';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { BackendService } from '../../shared/api/backend.service';
import { ClusterStore } from '../../clusters/cluster.store';
import { CLUSTER_VIEWS, activeClusterId, agentHost, breadcrumb } from './navigation';

const THEME_ICONS: Record<ThemePreference, string> = { system: 'system', dark: 'moon', light: 'sun' };

/** The frame around every view: sidebar, header with breadcrumb, theme button and agent indicator. */
@Component({
  selector: 'app-shell',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterOutlet, RouterLink, RouterLinkActive, IconComponent, LogoComponent, TooltipDirective],
  templateUrl: './app-shell.component.html',
  styleUrl: './app-shell.component.css',
})
export class AppShellComponent {
  private readonly router = inject(Router);
  protected readonly theme = inject(ThemeService);
  protected readonly backend = inject(BackendService);

  constructor() {
    // The write controls read each connection's Read-only flag from the cluster list, whichever view opens first.
    const clusters = inject(ClusterStore);
    if (!clusters.loaded() && !clusters.loading()) {
      void clusters.load();
    }
  }

  protected readonly url = toSignal(
    this.router.events.pipe(
      filter((event) => event instanceof NavigationEnd),
      map((event) => event.urlAfterRedirects),
    ),
    { initialValue: this.router.url },
  );
  protected readonly activeClusterId = computed(() => activeClusterId(this.url()));
  protected readonly crumbs = computed(() => breadcrumb(this.url()));
  protected readonly agentHost = computed(() => agentHost(this.backend.origin()));
  protected readonly themeIcon = computed(() => THEME_ICONS[this.theme.preference()]);
  /** The mode shown now, and what a click changes it to. */
  protected readonly themeTooltip = computed(() => {
    const preference = this.theme.preference();
    const shown = preference === 'system' ? `system (${this.theme.mode()})` : preference;
    return `Theme: ${shown}. Click for ${this.theme.next()}.`;
  });
  protected readonly clusterViews = CLUSTER_VIEWS;
  /** Folded to its icons, the sidebar leaves a small window's width to the view. */
  protected readonly sidebarCollapsed = signal(false);

  protected toggleSidebar(): void {
    this.sidebarCollapsed.update((collapsed) => !collapsed);
  }
}
