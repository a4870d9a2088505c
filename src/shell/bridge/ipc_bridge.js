// The bridge object every page of the application gets before its own script runs. Both hosts
// place it, each with its own transport: (core)(window, (transport)(window)). The transport sends
// message texts and hands back parsed messages. The file is one function expression so the hosts
// can wrap it without a module system.
(function (window, connect) {
  'use strict';
  if (window.__QUILLMOR_IPC__) return;

  var nextId = 1;
  var pending = new Map();
  // Event name -> its handlers as [listener id, handler] pairs. The list is replaced, never changed,
  // when a listener comes or goes: an event walks the list as it stood when the event came (a
  // handler may end its own subscription, or another's, meanwhile) without copying it for every
  // event of a 20 Hz feed.
  var listeners = new Map();

  function receive(message) {
    // Events that the core sent together (one reading's channels and tick) come as one array.
    if (Array.isArray(message)) {
      for (var i = 0; i < message.length; i++) receive(message[i]);
      return;
    }
    if (message === null || typeof message !== 'object') return;
    if (typeof message.event === 'string') {
      var handlers = listeners.get(message.event);
      if (handlers) deliver(message.event, message.payload, handlers);
      return;
    }
    var call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (Object.prototype.hasOwnProperty.call(message, 'err')) call.reject(message.err);
    else call.resolve(message.ok === undefined ? null : message.ok);
  }

  function deliver(event, payload, handlers) {
    for (var i = 0; i < handlers.length; i++) {
      try {
        handlers[i][1]({ event: event, id: handlers[i][0], payload: payload });
      } catch (error) {
        console.error('[ipc] listener of ' + event + ' failed:', error);
      }
    }
  }

  // The transport lost its way to the core: no answer will come for what is in flight.
  function fail(text) {
    var calls = Array.from(pending.values());
    pending.clear();
    calls.forEach(function (call) { call.reject(text); });
  }

  var send = connect(receive, fail);

  // A lone surrogate cannot be written as UTF-8: the core would have to refuse the whole message.
  // It becomes U+FFFD instead, in texts and in keys, so every message leaves as well-formed text.
  function wellFormed(text) {
    return text.replace(/[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g, function (unit) {
      return unit.length === 2 ? unit : '\uFFFD';
    });
  }
  function wellFormedValue(key, value) {
    if (typeof value === 'string') return wellFormed(value);
    if (value === null || typeof value !== 'object' || Array.isArray(value)) return value;
    var keys = Object.keys(value);
    if (keys.every(function (name) { return wellFormed(name) === name; })) return value;
    var copy = {};
    keys.forEach(function (name) { copy[wellFormed(name)] = value[name]; });
    return copy;
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        var message = { id: id, cmd: String(cmd), args: args === undefined || args === null ? {} : args };
        send(JSON.stringify(message, wellFormedValue));
      } catch (error) {
        pending.delete(id);
        reject(String((error && error.message) || error));
      }
    });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    return invoke('plugin:event|listen', { event: event }).then(function (id) {
      var handlers = (listeners.get(event) || []).slice();
      var at = handlers.findIndex(function (entry) { return entry[0] === id; });
      handlers.splice(at < 0 ? handlers.length : at, at < 0 ? 0 : 1, [id, handler]);
      listeners.set(event, handlers);
      var active = true;
      return function unlisten() {
        if (!active) return Promise.resolve();
        active = false;
        var rest = (listeners.get(event) || []).filter(function (entry) { return entry[0] !== id; });
        if (rest.length > 0) listeners.set(event, rest);
        else listeners.delete(event);
        return invoke('plugin:event|unlisten', { event: event, eventId: id }).then(
          function () {},
          function () {}
        );
      };
    });
  }

  // A link meant for another window (target "_blank", or clicked with Control or Shift) leaves the
  // application: web, mail and phone addresses go to the user's default programs. Clicks that the
  // page already handled, other buttons and clicks with Command or Option are left alone.
  function isLink(node) {
    return node && node.nodeType === 1 && String(node.nodeName).toLowerCase() === 'a' && node.href;
  }
  function onClick(event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var node = event.target;
    while (node && !isLink(node)) node = node.parentNode;
    if (!node) return;
    if (node.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url = String(node.href.baseVal !== undefined ? node.href.baseVal : node.href);
    if (!/^(https?|mailto|tel):/i.test(url)) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url }).catch(function (error) {
      console.error('[opener] open_url failed:', error);
    });
  }
  if (typeof window.addEventListener === 'function') window.addEventListener('click', onClick);

  Object.defineProperty(window, '__QUILLMOR_IPC__', {
    value: Object.freeze({ invoke: invoke, listen: listen }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})
