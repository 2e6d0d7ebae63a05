export const schoolDomain = 'norvane.example';

/** Any name directly under this domain stands for a site that is not the school's: tests publish pages there. */
export const outsideDomain = 'outside.example';

/** The https origin of one of the school's services: `originOf('cas')`. */
export const originOf = (service) => `https://${service}.${schoolDomain}`;

export const isServedHost = (host) => [schoolDomain, outsideDomain].includes(host.slice(host.indexOf('.') + 1));
