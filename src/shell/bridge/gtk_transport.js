// Transport of the window: calls go to the script-message handler "quillmor"; the core answers by
// calling the receiver below from the window's main loop.
(function (window) {
  'use strict';
  return function connect(receive) {
    var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillmor;
    Object.defineProperty(window, '__QUILLMOR_IPC_RECEIVE__', {
      value: function (message) { receive(message); },
      enumerable: false,
      configurable: false,
      writable: false,
    });
    return function send(text) {
      if (!handler) throw new Error('the application bridge is not available');
      handler.postMessage(text);
    };
  };
})
