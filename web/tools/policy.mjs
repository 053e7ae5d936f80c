// The page's Content-Security-Policy, in one place: the dev server sends it
// as a header, and the page's build writes it into the served page for a
// host that sends none.
// Its own files and the module, nothing else; the module needs
// 'wasm-unsafe-eval' to be compiled, which allows no eval of scripts. The
// manifest and the service worker are its own files too.
export const POLICY = [
  "default-src 'none'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "style-src 'self'",
  "img-src 'self' data:",
  "connect-src 'self'",
  "manifest-src 'self'",
  "worker-src 'self'",
  "base-uri 'none'",
  "form-action 'none'",
  "frame-ancestors 'none'",
].join('; ');
