// An event: { id, date, start, end, title, subtitle, type, color, unit, room, teachers, group }. Times are "08:00";
// `unit` and `room` may be undefined; the learners are `group.students`.
//
// Weeks are made on demand, so every week of any year has classes: 29 events for each group, about 1,500 a year. So
// that a test finds them on any date, each week also holds one of each of the `oddities` and a resit invigilation.
import { addDays, mondayOfWeek, mondaysOfSchoolYear, today, weekNumberOf } from './dates.js';
import { groupOf, groups, groupsPerCampus } from './groups.js';
import { teachers } from './people.js';
import { seeded } from './random.js';
import { roomById, rooms } from './rooms.js';

const periods = ['08:00-09:15', '09:30-10:45', '11:00-12:15', '13:30-14:45', '15:00-16:15', '16:30-17:45'];
const slots = [0, 1, 2, 3, 4].flatMap((day) => periods.map((period) => ({ day, times: period.split('-') })));
const freeSlotsPerWeek = 2;

const lessons = [
  { type: 'Cours', subtitle: 'Cours', color: '#99CCFF' },
  { type: 'Travaux dirigés', subtitle: 'TD 1', color: '#CCFFCC' },
  { type: 'Travaux dirigés', subtitle: 'TD 2', color: '#CCFFCC' },
  { type: 'Travaux pratiques', subtitle: 'TP 1', color: '#FFCC99' },
];

const oddities = [
  ({ unit }) => ({ type: 'Examen', subtitle: 'Examen', color: '#FF9999', teachers: unit.teachers.slice(0, 2) }),
  () => ({ type: 'Travail en autonomie', subtitle: 'Projet', color: '#FFFFCC', room: undefined, teachers: [] }),
  () => ({
    type: 'Conférence',
    title: `L'IA & vous : <i>"mythes"</i>`,
    subtitle: '',
    color: '#CC99FF',
    unit: undefined,
  }),
];

const invigilation = {
  type: "Surveillance d'Examen",
  title: 'Rattrapage Optimisation',
  subtitle: 'Session 2',
  color: '#CCCCCC',
  unit: undefined,
  teachers: [teachers[0]],
};

const roomsByCampus = new Map(groups.map(({ campus }) => [campus, rooms.filter((room) => room.campus === campus)]));

// In each slot the groups of a campus sit three rooms apart, all shifted alike: no room is ever booked twice, and each
// group keeps to some twenty rooms.
function roomFor(group, week, slot, beside = 0) {
  const campusRooms = roomsByCampus.get(group.campus);
  const shift = (week * 5 + slots.indexOf(slot) * 7) % 20;
  return campusRooms[(((group.id - 1) % groupsPerCampus) * 3 + shift + beside) % campusRooms.length];
}

function makeWeek(group, week) {
  const random = seeded(`week ${week} of group ${group.id}`);
  const taken = random.shuffled(slots).slice(freeSlotsPerWeek);
  const events = taken.map((slot, index) => {
    const unit = group.units[index % group.units.length];
    const [start, end] = slot.times;
    const lesson = {
      date: addDays(mondayOfWeek(week), slot.day),
      start,
      end,
      title: unit.agendaTitle,
      ...random.pick(lessons),
      unit,
      room: roomFor(group, week, slot),
      teachers: [random.pick(unit.teachers)],
      group,
    };
    return { ...lesson, ...oddities[index]?.(lesson) };
  });
  // The invigilation shares its slot with a class.
  events.push({ ...events.at(-1), ...invigilation, room: roomFor(group, week, taken.at(-1), 1) });
  return events.map((event, index) => ({ id: String(week * 10_000 + group.id * 100 + index), ...event }));
}

const weeks = new Map();
const changes = new Map();

const byTime = (a, b) => (a.date + a.start).localeCompare(b.date + b.start);

function groupWeek(group, week) {
  const key = `${group.id} ${week}`;
  if (!weeks.has(key)) weeks.set(key, makeWeek(group, week));
  const events = weeks
    .get(key)
    .map((event) => (changes.has(event.id) ? { ...event, ...changes.get(event.id) } : event));
  return events.filter(({ cancelled }) => !cancelled).sort(byTime);
}

/** A student's events in the week of `date`, in order of time. */
export const weekOfStudent = (student, date) => groupWeek(groupOf(student), weekNumberOf(date));

/** A student's events in the school year of `date`, in order of time. */
export function yearOfStudent(student, date = today()) {
  return mondaysOfSchoolYear(date).flatMap((monday) => weekOfStudent(student, monday));
}

const weekOfSchool = (date) => groups.flatMap((group) => groupWeek(group, weekNumberOf(date))).sort(byTime);

/** What takes place in a room in the week of `date`, in order of time. */
export const weekOfRoom = (room, date) => weekOfSchool(date).filter((event) => event.room === room);

/** What a teacher teaches in the week of `date`, in order of time. */
export const weekOfTeacher = (teacher, date) => weekOfSchool(date).filter((event) => event.teachers.includes(teacher));

export function eventById(id) {
  const group = /^\d{5,9}$/.test(id) ? groups[id.slice(-4, -2) - 1] : undefined;
  return group && groupWeek(group, Number(id.slice(0, -4))).find((event) => event.id === id);
}

/** Moves an event within its week, renames it or cancels it: { date, start, end, title, room_id, cancelled }. */
export function changeEvent(id, { room_id: roomId, ...fields }) {
  changes.set(id, { ...changes.get(id), ...fields, ...(roomId && { room: roomById(roomId) }) });
}

export const forgetEventChanges = () => changes.clear();
