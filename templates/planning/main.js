import { errorText, leaveForSignIn } from '../lib/api.js';
import { byId, showText } from '../lib/dom.js';
import { watchOffline } from '../lib/offline.js';
import { overlayEvents, setUpAssociationSwitch } from './associations.js';
import { addDays, mondayOf, parisNow, shortDate } from './calendar.js';
import { offerCalendarLink } from './calendar_link.js';
import { refreshDashboard } from './dashboard.js';
import { openAssociationEvent, openCourse } from './event_dialog.js';
import { buildGrid, drawAssociationEvents, drawCourses } from './grid.js';
import { hideLoader, showLoader } from './loader.js';
import { cachedWeek, fetchWeek, prefetchWeek } from './weeks.js';

const DASHBOARD_EVERY_MS = 60_000;
const SWIPE_PX = 60;

/** A narrow screen shows one day at a time. */
const dayView = matchMedia('(max-width: 768px)');

let shownDay = parisNow().day;
/** Counts the refreshes. Only the latest may touch the grid, the loader and the error. */
let latestRefresh = 0;

function showEmptyWeek(monday) {
  byId('week-label').textContent = `${shortDate(monday)} — ${shortDate(addDays(monday, 5))}`;
  buildGrid(dayView.matches ? [shownDay] : Array.from({ length: 7 }, (_, index) => addDays(monday, index)));
}

function finishLoading(error) {
  hideLoader();
  showText(byId('planning-error'), error ? errorText(error) : '');
}

async function loadWeek(monday) {
  showLoader();
  try {
    return { courses: await fetchWeek(monday), fresh: true };
  } catch (error) {
    return error.status === 401 ? leaveForSignIn() : { error };
  }
}

async function refresh() {
  const ours = ++latestRefresh;
  const monday = mondayOf(shownDay);
  const overlay = overlayEvents();
  showEmptyWeek(monday);

  const cached = cachedWeek(monday);
  const { courses, fresh, error } = cached ? { courses: cached } : await loadWeek(monday);
  if (ours !== latestRefresh) return;
  finishLoading(error);
  if (error) return;

  drawCourses(courses, openCourse);
  refreshDashboard();
  if (fresh) for (const offset of [-7, 7]) prefetchWeek(addDays(monday, offset));

  const events = await overlay;
  if (ours === latestRefresh) drawAssociationEvents(events, openAssociationEvent);
}

function navigate(dir, via) {
  const step = (dayView.matches ? 1 : 7) * (dir === 'prev' ? -1 : 1);
  shownDay = dir === 'today' ? parisNow().day : addDays(shownDay, step);
  refresh();
  kovaTrack('planning-week', { dir, view: dayView.matches ? 'day' : 'week', via });
}

function watchSwipes(area) {
  let start = null;
  const onStart = ({ changedTouches: [touch] }) => {
    start = touch;
  };
  const onEnd = ({ changedTouches: [end] }) => {
    if (!start || !dayView.matches) return;
    const across = end.clientX - start.clientX;
    if (Math.abs(across) < Math.max(SWIPE_PX, Math.abs(end.clientY - start.clientY))) return;
    navigate(across > 0 ? 'prev' : 'next', 'swipe');
  };
  area.addEventListener('touchstart', onStart, { passive: true });
  area.addEventListener('touchend', onEnd, { passive: true });
}

for (const dir of ['prev', 'next', 'today'])
  byId(`btn-${dir}`).addEventListener('click', () => navigate(dir, 'button'));
byId('btn-export-ical')?.addEventListener('click', offerCalendarLink);
dayView.addEventListener('change', refresh);
watchSwipes(document.querySelector('.planning-container'));
setUpAssociationSwitch(refresh);
watchOffline();

refresh();
setInterval(refreshDashboard, DASHBOARD_EVERY_MS);
