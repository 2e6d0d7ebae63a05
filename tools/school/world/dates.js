// Dates are texts of eight digits (year, month, day), as the portal writes them.
const dayMs = 24 * 60 * 60 * 1000;
const firstMonday = Date.UTC(2000, 0, 3);

const toTime = (date) => Date.UTC(date.slice(0, 4), date.slice(4, 6) - 1, date.slice(6));
const toDate = (time) => new Date(time).toISOString().slice(0, 10).replaceAll('-', '');

export const isDate = (text) => /^2\d{7}$/.test(text) && toDate(toTime(text)) === text;

/** Today at the school, whatever the machine's time zone. */
export const today = () => new Date().toLocaleDateString('sv', { timeZone: 'Europe/Paris' }).replaceAll('-', '');

export const addDays = (date, days) => toDate(toTime(date) + days * dayMs);

/** Weeks are numbered without a break from the first Monday of 2000. */
export const weekNumberOf = (date) => Math.floor((toTime(date) - firstMonday) / (7 * dayMs));

export const mondayOfWeek = (weekNumber) => toDate(firstMonday + weekNumber * 7 * dayMs);

export const mondayOf = (date) => mondayOfWeek(weekNumberOf(date));

/** The calendar year in whose September the school year of `date` began. */
export const schoolYearOf = (date) => Number(date.slice(0, 4)) - (date.slice(4, 6) < '09' ? 1 : 0);

/** The Mondays of the weeks that the school year of `date` touches. */
export function mondaysOfSchoolYear(date) {
  const year = schoolYearOf(date);
  const [first, last] = [weekNumberOf(`${year}0901`), weekNumberOf(`${year + 1}0831`)];
  return Array.from({ length: last - first + 1 }, (_, index) => mondayOfWeek(first + index));
}
