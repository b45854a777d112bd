// The page bridge as the launcher's page meets it, for the runs that have none (Chromium, the
// floor program): every command is refused, so the sample page makes the same calls and sends the
// same report as in the launcher's window.
(() => {
    const invoke = (command) => Promise.reject(`Command ${command} not allowed by ACL`);
    Object.defineProperty(window, "__UMBRAL_INTERNALS__", {
        value: Object.freeze({ invoke }),
        writable: false,
        configurable: false,
    });
})();
