// Each of these files adds its routes to a site when it is loaded.
import './calendar.js';
import './conversion.js';
import './hub.js';
import './moodle.js';
import './sheets.js';
import './portal/agenda.js';
import './portal/bridge.js';
import './portal/catalogue.js';
import './portal/course-sheet.js';
import './portal/event-detail.js';
import './portal/sign-on.js';
import './shared-cache.js';
import './sign-on/cas.js';
import './sign-on/identity-provider.js';
import './sign-on/wayf.js';
