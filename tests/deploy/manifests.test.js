'use strict';
// The Compose file and the Kubernetes base in deploy/, rendered as a user renders them and
// checked for what running several bots needs: each bot its own folder, password and pages, a
// stop that waits out the drain limit, probes on the read-only pages, and no password in any
// config.json. Compose is rendered by docker-compose (no daemon needed); the kustomize base by
// the rules it uses (resources and labels), checked against `kubectl kustomize` where kubectl is
// installed.

const test = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const YAML = require('yaml');

const DEPLOY = path.resolve(__dirname, '../../deploy');
const BOT_FOLDER = '/var/lib/orvex';
// The image reads the password from $CREDENTIALS_DIRECTORY, /run/secrets, under this name.
const CREDENTIAL = 'orvex-password';
const CREDENTIALS_DIRECTORY = '/run/secrets';
// How long a stop waits for the game in progress when config.json sets no drain_limit.
const DEFAULT_DRAIN_MINUTES = 30;

/** The seconds a stop may take at most for a bot of these settings, and a check that it fits. */
function checkGraceCoversDrain(what, graceSeconds, settings) {
  const minutes = settings.drain_limit ?? DEFAULT_DRAIN_MINUTES;
  assert.ok(minutes >= 0, `${what}: a drain limit of ${minutes} waits for ever`);
  assert.ok(graceSeconds >= minutes * 60,
      `${what}: a grace of ${graceSeconds} s is shorter than the drain limit of ${minutes} min`);
}

/** What a bot's config.json must hold: the pages' address and no password. Returns its port. */
function checkSettings(what, settings) {
  assert.equal(settings.user.password, '', `${what}: a password in config.json`);
  const match = /^(.+):(\d+)$/.exec(settings.watch_address || '');
  assert.ok(match, `${what}: no watch_address`);
  assert.equal(match[1], '0.0.0.0', `${what}: pages not reachable from outside the container`);
  return Number(match[2]);
}

function distinct(values) {
  return new Set(values).size === values.length;
}

// ---- Compose ----------------------------------------------------------------------------------

/** "35m", "1h30m", "90s", "2100" (seconds) as seconds. */
function composeSeconds(duration) {
  if (/^\d+$/.test(String(duration))) return Number(duration);
  const units = {h: 3600, m: 60, s: 1, ms: 0.001, us: 1e-6};
  let seconds = 0;
  const rest = String(duration).replace(/(\d+(?:\.\d+)?)(ms|us|h|m|s)/g, (_, n, unit) => {
    seconds += Number(n) * units[unit];
    return '';
  });
  assert.equal(rest, '', `unreadable duration ${duration}`);
  return seconds;
}

test('the Compose file runs each bot with its own folder, secret and pages', () => {
  const rendered = execFileSync('docker-compose', ['--file', path.join(DEPLOY, 'compose.yaml'),
    'config'], {encoding: 'utf8', cwd: DEPLOY});
  const compose = YAML.parse(rendered);
  const services = Object.entries(compose.services);
  assert.ok(services.length >= 2, 'fewer than two bots');
  const folders = [];
  const secretFiles = [];
  const hostPorts = [];
  for (const [name, service] of services) {
    const folder = service.volumes.find((v) => v.endsWith(`:${BOT_FOLDER}:rw`) ||
        v.endsWith(`:${BOT_FOLDER}`));
    assert.ok(folder, `${name}: no folder at ${BOT_FOLDER}`);
    const source = folder.split(':')[0];
    folders.push(source);
    const settings = JSON.parse(fs.readFileSync(path.join(source, 'config.json'), 'utf8'));
    const port = checkSettings(name, settings);
    checkGraceCoversDrain(name, composeSeconds(service.stop_grace_period), settings);
    assert.ok(service.stop_signal === undefined || service.stop_signal === 'SIGTERM',
        `${name}: stopped by ${service.stop_signal}, which does not drain`);

    const [secret] = service.secrets.filter((s) => s.target === CREDENTIAL);
    assert.ok(secret, `${name}: no secret ${CREDENTIAL}`);
    secretFiles.push(compose.secrets[secret.source].file);

    const published = service.ports.map((p) => /^(?:(.+):)?(\d+):(\d+)(?:\/tcp)?$/.exec(p));
    const pages = published.find((p) => p && Number(p[3]) === port);
    assert.ok(pages, `${name}: the pages' port ${port} is not published`);
    hostPorts.push(`${pages[1] || ''}:${pages[2]}`);
    assert.ok(service.healthcheck.test.includes(`http://127.0.0.1:${port}/status`),
        `${name}: the health check does not read /status`);
  }
  assert.ok(distinct(folders), `bots share a folder: ${folders}`);
  assert.ok(distinct(secretFiles), `bots share a password file: ${secretFiles}`);
  assert.ok(distinct(hostPorts), `bots share a host port: ${hostPorts}`);
});

// ---- Kustomize --------------------------------------------------------------------------------

const KNOWN_KUSTOMIZATION_KEYS = ['apiVersion', 'kind', 'labels', 'resources'];
// Kubernetes reads YAML 1.1, where 0440 is an octal number.
const KUBERNETES_YAML = {version: '1.1'};

/** The documents the kustomization in `dir` renders to, by kustomize's rules for its keys. */
function renderKustomization(dir) {
  const kustomization = YAML.parse(fs.readFileSync(path.join(dir, 'kustomization.yaml'), 'utf8'),
      KUBERNETES_YAML);
  for (const key of Object.keys(kustomization)) {
    assert.ok(KNOWN_KUSTOMIZATION_KEYS.includes(key), `the test cannot render "${key}"`);
  }
  const documents = kustomization.resources.flatMap((file) =>
    YAML.parseAllDocuments(fs.readFileSync(path.join(dir, file), 'utf8'), KUBERNETES_YAML)
        .map((d) => d.toJS()));
  for (const {pairs, ...rest} of kustomization.labels || []) {
    assert.deepEqual(rest, {}, 'the test renders labels on metadata alone');
    for (const document of documents) {
      document.metadata.labels = {...document.metadata.labels, ...pairs};
    }
  }
  return documents;
}

function byKindAndName(documents) {
  return new Map(documents.map((d) => [`${d.kind}/${d.metadata.name}`, d]));
}

/** The container port a probe names, by number or by the port's name. */
function probePort(container, probe) {
  const port = probe.httpGet.port;
  if (typeof port === 'number') return port;
  return container.ports.find((p) => p.name === port)?.containerPort;
}

function checkStatefulSet(set, resources) {
  const what = `StatefulSet ${set.metadata.name}`;
  const pod = set.spec.template.spec;
  assert.equal(set.spec.replicas, 1, `${what}: a bot runs once`);
  const [container] = pod.containers;
  const configVolume = pod.volumes.find((v) => v.configMap);
  const configMap = resources.get(`ConfigMap/${configVolume.configMap.name}`);
  assert.ok(configMap, `${what}: its ConfigMap is not rendered`);
  const settings = JSON.parse(configMap.data['config.json']);
  const port = checkSettings(what, settings);
  checkGraceCoversDrain(what, pod.terminationGracePeriodSeconds, settings);

  for (const kind of ['readinessProbe', 'livenessProbe']) {
    const probe = container[kind];
    assert.equal(probe?.httpGet?.path, '/status', `${what}: ${kind}`);
    assert.equal(probePort(container, probe), port, `${what}: ${kind} port`);
  }
  const mounts = new Map(container.volumeMounts.map((m) => [m.mountPath, m]));
  const games = mounts.get(BOT_FOLDER);
  assert.ok(set.spec.volumeClaimTemplates.some((t) => t.metadata.name === games?.name),
      `${what}: the bot's folder is not a volume of its own`);
  assert.equal(mounts.get(`${BOT_FOLDER}/config.json`)?.name, configVolume.name);
  const secretMount = mounts.get(CREDENTIALS_DIRECTORY);
  const secretVolume = pod.volumes.find((v) => v.name === secretMount?.name)?.secret;
  const secret = resources.get(`Secret/${secretVolume?.secretName}`);
  assert.ok(secret && (secret.stringData || secret.data)[CREDENTIAL] !== undefined,
      `${what}: no Secret with ${CREDENTIAL} at ${CREDENTIALS_DIRECTORY}`);
  assert.equal(secretVolume.defaultMode & 0o040, 0o040, `${what}: the bot's group cannot read`);

  assert.equal(pod.securityContext.runAsNonRoot, true, `${what}: may run as root`);
  assert.ok(Number.isInteger(pod.securityContext.runAsUser) && pod.securityContext.runAsUser > 0);
  const service = resources.get(`Service/${set.spec.serviceName}`);
  assert.ok(service, `${what}: its Service is not rendered`);
  for (const [key, value] of Object.entries(service.spec.selector)) {
    assert.equal(set.spec.template.metadata.labels[key], value, `${what}: Service selector`);
  }
  return {folder: games.name, secret: secret.metadata.name, config: configMap.metadata.name};
}


test('the kustomize base gives each bot a StatefulSet, a Secret, a volume and probes', () => {
  const documents = renderKustomization(path.join(DEPLOY, 'k8s'));
  const resources = byKindAndName(documents);
  assert.equal(resources.size, documents.length, 'two resources of one kind and name');
  const sets = documents.filter((d) => d.kind === 'StatefulSet');
  assert.ok(sets.length >= 2, 'fewer than two bots');
  const bots = sets.map((set) => checkStatefulSet(set, resources));
  assert.ok(distinct(bots.map((b) => b.secret)), 'bots share a Secret');
  assert.ok(distinct(bots.map((b) => b.config)), 'bots share a ConfigMap');
  for (const document of documents) {
    assert.equal(document.metadata.labels['app.kubernetes.io/part-of'], 'orvex',
        `${document.kind}/${document.metadata.name} lacks the common label`);
  }
});

test('kubectl kustomize renders the base as the test does', (t) => {
  if (spawnSync('kubectl', ['version', '--client'], {stdio: 'ignore'}).status !== 0) {
    t.skip('kubectl is not installed');
    return;
  }
  const rendered = execFileSync('kubectl', ['kustomize', path.join(DEPLOY, 'k8s')],
      {encoding: 'utf8'});
  const theirs = byKindAndName(YAML.parseAllDocuments(rendered).map((d) => d.toJS()));
  const ours = byKindAndName(renderKustomization(path.join(DEPLOY, 'k8s')));
  assert.deepEqual([...theirs.keys()].sort(), [...ours.keys()].sort());
  for (const [key, document] of ours) assert.deepEqual(theirs.get(key), document, key);
});
