// The plain HTTP address through which tests watch the school and make it misbehave. README.md lists its routes.
import http from 'node:http';
import { addFault, clearFaults, currentFaults } from './faults.js';
import { journal } from './journal.js';
import { clearPublished, publish } from './published.js';
import { demand, empty, json, Refusal } from './web/answers.js';
import { readRequest } from './web/request.js';
import { Site } from './web/site.js';
import { changeEvent, eventById, forgetEventChanges } from './world/events.js';
import { accounts, changePassword, forgetPasswordChanges } from './world/people.js';

const control = new Site();

function jsonBody(request) {
  try {
    return JSON.parse(request.body);
  } catch {
    throw new Refusal('the body must be JSON', 400);
  }
}

function command(method, path, act) {
  control.route(method, path, (request) => {
    act(request);
    return empty();
  });
}

control.get('/requests', () => json(journal));
control.get('/faults', () => json(currentFaults()));
command('POST', '/faults', (request) => addFault(jsonBody(request)));
command('DELETE', '/faults', clearFaults);
command('POST', '/answers', (request) => publish(jsonBody(request)));

command('PATCH', '/events/{id}', (request) => {
  demand(eventById(request.parameters.id), 'no such event', 404);
  changeEvent(request.parameters.id, jsonBody(request));
});

command('PATCH', '/accounts/{login}', (request) => {
  demand(Object.hasOwn(accounts, request.parameters.login), 'no such account', 404);
  const { password } = jsonBody(request);
  demand(typeof password === 'string' && password !== '', 'the password must be a text');
  changePassword(request.parameters.login, password);
});

command('POST', '/reset', () => {
  clearFaults();
  clearPublished();
  forgetEventChanges();
  forgetPasswordChanges();
  journal.length = 0;
});

export function createControl() {
  return http.createServer({ keepAliveTimeout: 120_000 }, (message, response) =>
    readRequest(message, 'http')
      .then((request) => control.answer(request))
      .then(({ status, headers, body }) => response.writeHead(status, headers).end(body))
      .catch(() => response.destroy()),
  );
}
