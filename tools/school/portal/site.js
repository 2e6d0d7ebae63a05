import { openSite } from '../web/site.js';

/** The student-information portal. Its server takes paths in any case, and its own links are not consistent. */
export const portal = openSite('veld', { ignoreCase: true });
portal.environment = {
  get VELD_URL() {
    return portal.origin;
  },
};
