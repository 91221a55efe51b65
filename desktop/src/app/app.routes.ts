import { Routes } from '@angular/router';

export const routes: Routes = [
  {
    path: '',
    loadComponent: () => import('./frame/app-shell.component').then((m) => m.AppShellComponent),
    children: [
      { path: '', pathMatch: 'full', redirectTo: 'clusters' },
      {
        path: 'dashboard',
        loadComponent: () => import('../clusters/dashboard/dashboard.component').then((m) => m.DashboardComponent),
      },
      {
        path: 'clusters',
        loadComponent: () => import('../clusters/cluster-list/cluster-list.component').then((m) => m.ClusterListComponent),
      },
      {
        path: 'clusters/:clusterId/overview',
        loadComponent: () =>
          import('../clusters/cluster-overview/cluster-overview.component').then((m) => m.ClusterOverviewComponent),
      },
      {
        path: 'clusters/:clusterId/topics',
        loadComponent: () => import('../topics/topic-list/topic-list.component').then((m) => m.TopicListComponent),
      },
      {
        path: 'clusters/:clusterId/topics/:topicName',
        loadComponent: () => import('../topics/topic-detail/topic-detail.component').then((m) => m.TopicDetailComponent),
      },
      {
        path: 'clusters/:clusterId/consumer-groups',
        loadComponent: () =>
          import('../consumer-groups/consumer-group-list/consumer-group-list.component').then((m) => m.ConsumerGroupListComponent),
      },
      {
        path: 'clusters/:clusterId/consumer-groups/:groupId',
        loadComponent: () =>
          import('../consumer-groups/consumer-group-detail/consumer-group-detail.component').then(
            (m) => m.ConsumerGroupDetailComponent,
          ),
      },
      {
        path: 'clusters/:clusterId/schemas',
        loadComponent: () => import('../schemas/subject-list/subject-list.component').then((m) => m.SubjectListComponent),
      },
      {
        path: 'clusters/:clusterId/schemas/:subject',
        loadComponent: () => import('../schemas/subject-detail/subject-detail.component').then((m) => m.SubjectDetailComponent),
      },
      {
        path: 'clusters/:clusterId/acls',
        loadComponent: () => import('../security/acls/acls.component').then((m) => m.AclsComponent),
      },
      {
        path: 'clusters/:clusterId/quotas',
        loadComponent: () => import('../security/quotas/quotas.component').then((m) => m.QuotasComponent),
      },
      {
        path: 'clusters/:clusterId/users',
        loadComponent: () => import('../security/users/scram-users.component').then((m) => m.ScramUsersComponent),
      },
      {
        path: 'clusters/:clusterId/brokers',
        loadComponent: () => import('../brokers/broker-list/broker-list.component').then((m) => m.BrokerListComponent),
      },
      {
        path: 'clusters/:clusterId/brokers/:brokerId',
        loadComponent: () => import('../brokers/broker-config/broker-config.component').then((m) => m.BrokerConfigComponent),
      },
      {
        path: 'clusters/:clusterId/reassignments',
        loadComponent: () => import('../brokers/reassignments/reassignments.component').then((m) => m.ReassignmentsComponent),
      },
      {
        path: 'clusters/:clusterId/health',
        loadComponent: () => import('../brokers/health/health.component').then((m) => m.HealthComponent),
      },
      {
        path: 'clusters/:clusterId/topics/:topicName/messages',
        loadComponent: () =>
          import('../messages/message-browser/message-browser.component').then((m) => m.MessageBrowserComponent),
      },
      {
        path: 'clusters/:clusterId/topics/:topicName/produce',
        loadComponent: () =>
          import('../messages/message-producer/message-producer.component').then((m) => m.MessageProducerComponent),
      },
    ],
  },
  { path: '**', redirectTo: '' },
];
