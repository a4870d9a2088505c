// Transport of the loopback host: one WebSocket to /ipc on the page's own origin. The page's
// cookie (or the token in the page's address) admits the socket.
(function (window) {
  'use strict';
  return function connect(receive, fail) {
    var socket = null;
    var queue = [];

    function address() {
      var url = (window.location.protocol === 'https:' ? 'wss://' : 'ws://') + window.location.host + '/ipc';
      var token = new URLSearchParams(window.location.search).get('token');
      return token ? url + '?token=' + encodeURIComponent(token) : url;
    }

    // Once the core is gone (the program ended, or started again with another token), no socket
    // opens again: the page is told, so it can say so rather than show what it last read as current.
    function coreLost() {
      if (typeof window.dispatchEvent !== 'function' || typeof window.Event !== 'function') return;
      window.dispatchEvent(new window.Event('quillmor:core-lost'));
    }

    function open() {
      var opened = false;
      socket = new window.WebSocket(address());
      socket.onopen = function () {
        opened = true;
        var waiting = queue;
        queue = [];
        waiting.forEach(function (text) { socket.send(text); });
      };
      socket.onmessage = function (message) {
        var parsed;
        try {
          parsed = JSON.parse(message.data);
        } catch (error) {
          return;
        }
        receive(parsed);
      };
      socket.onclose = function () {
        socket = null;
        queue = [];
        fail('the connection to the application closed');
        if (!opened) {
          coreLost();
          return;
        }
        // A socket that worked and closed: one more try tells a core that is still there from one
        // that went.
        open();
      };
    }

    open();
    return function send(text) {
      if (!socket) open();
      if (socket.readyState === 1) socket.send(text);
      else queue.push(text);
    };
  };
})
