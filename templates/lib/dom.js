export function byId(id) {
  return document.getElementById(id);
}

/**
 * Makes an element from its tag and classes ('a.dash-link'), then an optional object of properties, then children.
 * Texts become text nodes, never markup; lists are flattened; null, undefined, false and '' are left out.
 * Among the properties, `style` and `dataset` take objects, and names with a dash are set as attributes.
 */
export function element(selector, ...children) {
  const [tag, ...classes] = selector.split('.');
  const node = document.createElement(tag);
  node.classList.add(...classes);
  if (children[0]?.constructor === Object) setProperties(node, children.shift());
  return fill(node, ...children);
}

function setProperties(node, properties) {
  for (const [name, value] of Object.entries(properties)) {
    if (name === 'style' || name === 'dataset') Object.assign(node[name], value);
    else if (name.includes('-')) node.setAttribute(name, value);
    else node[name] = value;
  }
}

/** Replaces what `node` holds, with children as `element` takes them. */
export function fill(node, ...children) {
  node.replaceChildren(...children.flat(Infinity).filter((child) => child || child === 0));
  return node;
}

/** Shows `node` with this text, or hides it when there is none. */
export function showText(node, text) {
  node.textContent = text;
  node.hidden = !text;
}

/** An address that comes from data may become a link only when this holds. */
export function isHttps(address) {
  return /^https:\/\//i.test(address ?? '');
}
