// The student's phone, which holds a portal session of its own and pairs a browser with it.
import assert from 'node:assert/strict';

/** The portal cookie of a session that `student` opened on `host`, as the phone app would hold it. */
export async function portalCookieOf(student, redis) {
  const session = JSON.parse(await redis.command('GET', `session:${student.cookies.get('kova_session')}`));
  assert.ok(session?.auth?.cookie_header_str, 'The student has no stored session');
  return session.auth.cookie_header_str;
}

/** Posts as the phone app does: a form, with the portal cookie in a header of its own. */
export function pairPhone(host, { token, cookie, username = 'demo', moodleToken }) {
  return host.student().post('/api/mobile/pair', {
    form: { token, username, ...(moodleToken && { moodle_token: moodleToken }) },
    headers: { 'x-veld-cookie': cookie },
  });
}
