// The calendar export service: a student's timetable as iCalendar text, for whoever knows its address.
import { answer, demand } from './web/answers.js';
import { openSite } from './web/site.js';
import { addDays, today } from './world/dates.js';
import { weekOfStudent, yearOfStudent } from './world/events.js';
import { accountOf } from './world/people.js';

const calendar = openSite('cal');

const escaped = (text) => text.replace(/[\\;,]/g, '\\$&').replaceAll('\n', '\\n');

// Short lines, so that most titles are folded.
const folded = (line) => line.match(/.{1,40}/gu).join('\r\n ');

const dateTime = (date, time) => `TZID=Europe/Paris:${date}T${time.replace(':', '')}00`;

function eventLines({ id, date, start, end, title, room }) {
  return [
    'BEGIN:VEVENT',
    `UID:VELD-${id}`,
    `DTSTART;${dateTime(date, start)}`,
    `DTEND;${dateTime(date, end)}`,
    `SUMMARY:${escaped(title)}`,
    `LOCATION:${escaped(room?.label ?? '-')}`,
    ...['BEGIN:VALARM', 'ACTION:DISPLAY', 'TRIGGER:-PT10M', 'SUMMARY:Rappel', 'DESCRIPTION:Rappel', 'END:VALARM'],
    'END:VEVENT',
  ];
}

// The school year, and enough on either side of today for a test that runs in its first or last weeks.
function eventsOf(student) {
  const nearby = [-1, 0, 1, 2, 3, 4, 5].flatMap((weeks) => weekOfStudent(student, addDays(today(), weeks * 7)));
  return [...new Map([...yearOfStudent(student), ...nearby].map((event) => [event.id, event])).values()];
}

calendar.get('/veldcal/getics', ({ query }) => {
  const student = accountOf(query.get('login') ?? '');
  demand(student?.feedUrl && new URL(student.feedUrl).searchParams.get('check') === query.get('check'), 'denied', 403);

  const notFromThePortal = [
    'BEGIN:VEVENT',
    'UID:INFO-1',
    `DTSTART;VALUE=DATE:${today()}`,
    'SUMMARY:Info',
    'END:VEVENT',
  ];
  const lines = [
    ...['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Norvane//VELD//FR'],
    ...notFromThePortal,
    ...eventsOf(student).flatMap(eventLines),
    'END:VCALENDAR',
  ];
  return answer(lines.map((line) => `${folded(line)}\r\n`).join(''), 'text/calendar; charset=utf-8');
});
