// The desktop program's notifications: the next class, a room that changed, a new grade. It rereads what the server
// already holds and remembers what it has said in local storage, so nothing is announced twice, across pages or starts.
// Outside the desktop program the desktop interface is missing, and this does nothing.
(() => {
  const EVENTS_INTERVAL = 120_000;
  const GRADES_INTERVAL = 900_000;
  const LEAD_MIN = 10;
  const DAY_MS = 86_400_000;
  const MINUTE_MS = 60_000;
  const KEYS = { nextClass: 'kova:notif:nextclass', rooms: 'kova:notif:rooms', grades: 'kova:notif:grades' };

  const notification = window.kovaDesktop?.notification;
  if (!notification || window.__kovaNotifierStarted) return;
  window.__kovaNotifierStarted = true;

  let allowed = false;

  const parisParts = new Intl.DateTimeFormat('en-GB', {
    timeZone: 'Europe/Paris',
    hourCycle: 'h23',
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
  });

  /** Paris wall-clock time, counted as if it were UTC: event times are Paris times too, and compare with it directly. */
  function parisNow() {
    const parts = Object.fromEntries(parisParts.formatToParts(new Date()).map(({ type, value }) => [type, value]));
    return Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour, parts.minute, parts.second);
  }

  function dateDigits(time) {
    return new Date(time).toISOString().slice(0, 10).replaceAll('-', '');
  }

  function mondayDigits(time) {
    const weekday = new Date(time).getUTCDay();
    return dateDigits(time - ((weekday + 6) % 7) * DAY_MS);
  }

  function startOf({ date = '', start = '' }) {
    const number = (text) => Number.parseInt(text, 10) || 0;
    const [hours = '', minutes = ''] = start.split(':');
    return Date.UTC(
      number(date.slice(0, 4)),
      number(date.slice(4, 6)) - 1,
      number(date.slice(6, 8)),
      number(hours),
      number(minutes),
    );
  }

  function classKey(event) {
    return `${event.id || event.title || ''}|${event.date}|${event.start || ''}`;
  }

  function readStored(key) {
    try {
      return JSON.parse(localStorage.getItem(key));
    } catch {
      return null;
    }
  }

  function store(key, value) {
    try {
      localStorage.setItem(key, JSON.stringify(value));
    } catch {
      // A full or refused storage only costs the notifier its memory.
    }
  }

  function show(title, body) {
    if (!allowed) return;
    notification.sendNotification({ title, body }).catch(() => {});
  }

  function forgetOlderThanADay(entries, timeOf, now) {
    let removed = false;
    for (const [key, value] of Object.entries(entries)) {
      if (timeOf(value) < now - DAY_MS) {
        delete entries[key];
        removed = true;
      }
    }
    return removed;
  }

  function checkNextClass(events, now) {
    const announced = readStored(KEYS.nextClass) ?? {};
    const today = dateDigits(now);
    let changed = false;
    for (const event of events) {
      if (!event.start || event.date !== today) continue;
      const start = startOf(event);
      const minutes = (start - now) / MINUTE_MS;
      const key = classKey(event);
      if (minutes <= 0 || minutes > LEAD_MIN || key in announced) continue;
      const room = event.location ? ` · salle ${event.location}` : '';
      show('Prochain cours', `Dans ${Math.round(minutes)} min · ${event.title}${room}`);
      announced[key] = start;
      changed = true;
    }
    if (forgetOlderThanADay(announced, (start) => start, now)) changed = true;
    if (changed) store(KEYS.nextClass, announced);
  }

  function checkRooms(events, now) {
    const known = readStored(KEYS.rooms) ?? {};
    const armed = Object.keys(known).length > 0;
    let changed = false;
    for (const event of events) {
      if (!event.location) continue;
      const key = classKey(event);
      const room = known[key]?.room;
      if (armed && room && room !== event.location) {
        show('Changement de salle', `${event.title} · desormais ${event.location}`);
      }
      known[key] = { room: event.location, ts: startOf(event) };
      changed = true;
    }
    if (forgetOlderThanADay(known, ({ ts }) => ts, now)) changed = true;
    if (changed) store(KEYS.rooms, known);
  }

  function checkGrades(units) {
    const stored = readStored(KEYS.grades);
    const armed = stored !== null;
    const known = armed ? stored : {};
    for (const { ue_code: code, weighted_average: value } of units) {
      if (!code) continue;
      const average = typeof value === 'number' ? value : null;
      if (armed && average !== null && average !== known[code]) {
        show('Nouvelle note', `${code} · ${average.toFixed(2).replace('.', ',')}`);
      }
      known[code] = average;
    }
    store(KEYS.grades, known);
  }

  async function fetchJson(path) {
    const answer = await fetch(path, { credentials: 'same-origin' });
    if (!answer.ok) throw new Error(`${path}: ${answer.status}`);
    return answer.json();
  }

  async function pollEvents() {
    try {
      const { events = [] } = await fetchJson(`/api/planning/events?date=${mondayDigits(parisNow())}`);
      const now = parisNow();
      checkNextClass(events ?? [], now);
      checkRooms(events ?? [], now);
    } catch {
      // Signed out, offline or the portal away: the next poll tries again.
    }
  }

  async function pollGrades() {
    try {
      const { ues = [] } = await fetchJson('/api/grades');
      checkGrades(ues ?? []);
    } catch {
      // As for the timetable.
    }
  }

  async function askPermission() {
    try {
      allowed = (await notification.isPermissionGranted()) || (await notification.requestPermission()) === 'granted';
    } catch {
      allowed = false;
    }
  }

  askPermission().finally(() => {
    pollEvents();
    pollGrades();
    setInterval(pollEvents, EVENTS_INTERVAL);
    setInterval(pollGrades, GRADES_INTERVAL);
  });
})();
