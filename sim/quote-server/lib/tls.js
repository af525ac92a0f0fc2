// Test credentials made with openssl: a CA and a certificate for 127.0.0.1
// that it signs, in a folder the caller names. Files already there are used
// again. Nothing of this is ever committed.
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

function makeCredentials(dir) {
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const file = (n) => path.join(dir, n);
  if (!fs.existsSync(file('server.pem')) || !fs.existsSync(file('server.key')) || !fs.existsSync(file('ca.pem'))) {
    const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
    openssl(['req', '-x509', ...ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '30',
      '-subj', '/CN=qor quote simulator test CA',
      '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], dir);
    openssl(['req', ...ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1'], dir);
    fs.writeFileSync(file('server.ext'),
      'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n');
    openssl(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
      '-out', 'server.pem', '-days', '30', '-extfile', 'server.ext'], dir);
    for (const n of ['ca.key', 'server.key']) fs.chmodSync(file(n), 0o600);
  }
  return {
    ca: file('ca.pem'),
    key: fs.readFileSync(file('server.key')),
    cert: fs.readFileSync(file('server.pem')),
  };
}

module.exports = { makeCredentials };
