/* VNKApi: the page's one road to the backend. Inside the program the shell's script object
   carries commands and events; in a plain browser the preview backend VNKMock stands in. */
(function () {
  'use strict';

  var NO_CONNECTION = 'Không tìm thấy kết nối ứng dụng.';

  function shell() {
    var s = window.__VNK_SHELL__;
    return s && typeof s.invoke === 'function' ? s : null;
  }

  function mock() {
    var m = window.VNKMock;
    return m && typeof m.invoke === 'function' ? m : null;
  }

  function call(cmd, args) {
    var s = shell();
    if (s) return s.invoke(cmd, args || {});
    var m = mock();
    if (m) return m.invoke(cmd, args || {});
    return Promise.reject(new Error(NO_CONNECTION));
  }

  function listen(name, cb) {
    var s = shell();
    if (s && typeof s.listen === 'function') {
      return s.listen(name, function (event) {
        cb(event && typeof event === 'object' && 'payload' in event ? event.payload : event);
      });
    }
    var m = mock();
    if (m && typeof m.listen === 'function') return m.listen(name, cb);
    return Promise.resolve(function () {});
  }

  window.VNKApi = Object.freeze({
    isShell: !!shell(),
    call: call,
    listen: listen
  });
})();
