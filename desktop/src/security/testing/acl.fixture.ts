import { AclBinding } from '../security.model';

/** An ALLOW READ binding of User:alice on a topic, with the pattern type given. */
export function aclBinding(resourceName: string, patternType = 'LITERAL'): AclBinding {
  return {
    principal: 'User:alice',
    host: '*',
    operation: 'READ',
    permission: 'ALLOW',
    resourceType: 'TOPIC',
    resourceName,
    patternType,
  };
}
