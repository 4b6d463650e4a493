// tests/dap/dap.test.js: progstool debug --dap driven by DebugClient, the
// client of the editor's own adapter tests, over the adapter's standard
// input and output. PROGSTOOL names the progstool under test; the programs
// under programs/ are assembled with it into a scratch folder first, their
// .pasm text the source that breakpoints and frames name.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const PROGSTOOL = process.env.PROGSTOOL;
if (!PROGSTOOL) throw new Error('set PROGSTOOL to the progstool under test');

let work;     // the scratch folder
let adapter;  // the script that starts the adapter (DebugClient runs one executable)
const lines = {};  // "program:mark" -> line of "; @mark" in programs/program.pasm

before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'progstool-dap-'));
  for (const file of fs.readdirSync(path.join(__dirname, 'programs'))) {
    if (!file.endsWith('.pasm')) continue;
    const name = file.slice(0, -5);
    const text = fs.readFileSync(path.join(__dirname, 'programs', file), 'utf8');
    fs.writeFileSync(path.join(work, file), text);
    childProcess.execFileSync(PROGSTOOL, ['asm', file, '-o', name + '.dat'], { cwd: work });
    text.split('\n').forEach((line, i) => {
      const mark = /; @([\w-]+)/.exec(line);
      if (mark) lines[name + ':' + mark[1]] = i + 1;
    });
  }
  adapter = path.join(work, 'adapter.sh');
  fs.writeFileSync(adapter, 'exec "$PROGSTOOL" debug --dap $ADAPTER_OPTIONS "$@"\n');
});

// Adapters the tests start without a client: those a failed test left running are ended at the end.
const spawned = [];
const spawnAdapter = (options = []) => {
  const child = childProcess.spawn(PROGSTOOL, ['debug', '--dap', ...options], { stdio: ['pipe', 'pipe', 'pipe'] });
  spawned.push(child);
  return child;
};

after(() => {
  for (const child of spawned) if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  fs.rmSync(work, { recursive: true, force: true });
});

const source = (name) => path.join(work, name + '.pasm');
const program = (name) => path.join(work, name + '.dat');
const line = (name, mark) => {
  assert.ok(lines[name + ':' + mark], 'no mark ' + mark + ' in ' + name);
  return lines[name + ':' + mark];
};

// The tests that failed, and those of them that waited in vain for a
// response or an event: after three such waits, or eight failures, the
// adapter is taken for one that does not work at all, and the tests left
// fail at once, naming the first failure, instead of each waiting its time.
const failed = [];
const unanswered = [];
const late = (error) => error && (error.late || /received after \d+ ms/.test(error.message));

// Runs [body] with a started client; the adapter, given the command-line
// [options], is stopped after it. Every request has a deadline for its
// response (dc.responseTimeout, ms), events have dc.defaultTimeout.
async function withClient(body, options = '') {
  if (unanswered.length >= 3) throw new Error(`not run: ${unanswered.length} tests before got no answer in time; the first: ${unanswered[0]}`);
  if (failed.length >= 8) throw new Error(`not run: ${failed.length} tests before failed; the first: ${failed[0]}`);
  const dc = new DebugClient('/bin/sh', adapter, 'progs', { env: { ...process.env, PROGSTOOL, ADAPTER_OPTIONS: options } });
  dc.defaultTimeout = 5000;
  dc.responseTimeout = 5000;
  const send = dc.send.bind(dc);
  dc.send = (command, args) => within(send(command, args), dc.responseTimeout, `the response to ${command}`);
  await dc.start();
  // Every output event, by category, as it comes.
  dc.output = { stdout: '', stderr: '', console: '' };
  dc.on('output', (e) => { dc.output[e.body.category] = (dc.output[e.body.category] || '') + e.body.output; });
  try {
    await body(dc);
  } catch (error) {
    failed.push(error.message);
    if (late(error)) unanswered.push(error.message);
    throw error;
  } finally {
    // A client whose adapter has ended sends no disconnect; one that does not
    // answer it within five seconds is ended all the same.
    if (dc._adapterProcess && dc._adapterProcess.exitCode === null) {
      let timer;
      await Promise.race([dc.stop(), new Promise((r) => { timer = setTimeout(r, 5000); })]);
      clearTimeout(timer);
    }
    dc.stopAdapter();
  }
}

// Launches [name] with breakpoints [breakpoints] in its source (each with
// its line given by mark) and waits for the first stop of [reason].
async function launchTo(dc, name, breakpoints, reason, extra = {}) {
  const stopped = dc.waitForEvent('stopped');
  await Promise.all([
    dc.waitForEvent('initialized').then(async () => {
      if (breakpoints.length) {
        await dc.setBreakpointsRequest({
          source: { path: source(name) },
          breakpoints: breakpoints.map((b) => ({ ...b, line: b.line || line(name, b.mark), mark: undefined })),
        });
      }
      return dc.configurationDoneRequest();
    }),
    dc.launch({ program: program(name), ...extra }),
  ]);
  const event = await stopped;
  assert.strictEqual(event.body.reason, reason);
  return event;
}

async function topFrame(dc) {
  const trace = await dc.stackTraceRequest({ threadId: 1 });
  return trace.body.stackFrames[0];
}

// The variables of scope [scopeName] of the newest frame, by name.
async function scopeVariables(dc, scopeName) {
  const frame = await topFrame(dc);
  const scopes = await dc.scopesRequest({ frameId: frame.id });
  const scope = scopes.body.scopes.find((s) => s.name === scopeName);
  assert.ok(scope, 'no scope ' + scopeName);
  const vars = await dc.variablesRequest({ variablesReference: scope.variablesReference });
  return Object.fromEntries(vars.body.variables.map((v) => [v.name, v]));
}

async function children(dc, variable) {
  assert.ok(variable.variablesReference > 0, variable.name + ' does not open');
  const vars = await dc.variablesRequest({ variablesReference: variable.variablesReference });
  return Object.fromEntries(vars.body.variables.map((v) => [v.name, v]));
}

async function evaluate(dc, expression, context = 'watch') {
  const frame = await topFrame(dc);
  return (await dc.evaluateRequest({ expression, frameId: frame.id, context })).body.result;
}

// The number of statements of the program stopped at: the first address
// the disassembly marks invalid.
async function statementCount(dc) {
  const list = (await dc.disassembleRequest({ memoryReference: '@0', instructionCount: 1000 })).body.instructions;
  return list.findIndex((i) => i.presentationHint === 'invalid');
}

// Continues without the breakpoints and waits for the end: the exit status.
async function runToEnd(dc, name = 'counter') {
  await dc.setBreakpointsRequest({ source: { path: source(name) }, breakpoints: [] });
  await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
  const exited = dc.waitForEvent('exited');
  const terminated = dc.waitForEvent('terminated');
  await dc.continueRequest({ threadId: 1 });
  const status = (await exited).body.exitCode;
  await terminated;
  return status;
}

// Waits for [promise] at most [ms]; a clear failure naming [what] otherwise,
// long before the suite's time limit.
async function within(promise, ms, what) {
  let timer;
  const deadline = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(Object.assign(new Error(`${what}: nothing within ${ms} ms`), { late: true })), ms);
  });
  try {
    return await Promise.race([promise, deadline]);
  } finally {
    clearTimeout(timer);
  }
}

// The adapter run directly, without a client library: [send] writes
// requests (several may go in one write), [messages] is every frame read
// so far, [exited] resolves to the exit status.
function rawAdapter(options = []) {
  const child = spawnAdapter(options);
  let raw = Buffer.alloc(0);
  let at = 0;
  const list = [];
  child.stdout.on('data', (d) => {
    raw = Buffer.concat([raw.subarray(at), d]);
    at = 0;
    for (;;) {
      const head = /^Content-Length: (\d+)\r\n\r\n/.exec(raw.subarray(at, at + 40).toString('latin1'));
      if (!head || at + head[0].length + Number(head[1]) > raw.length) break;
      const start = at + head[0].length;
      list.push(JSON.parse(raw.subarray(start, start + Number(head[1])).toString('utf8')));
      at = start + Number(head[1]);
    }
  });
  const frame = (seq, command, args = {}) => {
    const body = JSON.stringify({ seq, type: 'request', command, arguments: args });
    return `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  };
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return { child, messages: list, exited, frame, send: (text) => child.stdin.write(text) };
}

// The processor time (user and system, in clock ticks) process [pid] has used.
function cpuTicks(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

describe('progstool debug --dap', () => {
  it('states its capabilities honestly', () => withClient(async (dc) => {
    const caps = (await dc.initializeRequest()).body;
    for (const c of ['supportsConfigurationDoneRequest', 'supportsConditionalBreakpoints', 'supportsHitConditionalBreakpoints',
      'supportsLogPoints', 'supportsFunctionBreakpoints', 'supportsEvaluateForHovers', 'supportsSetVariable',
      'supportsSteppingGranularity', 'supportsTerminateRequest', 'supportsRestartRequest', 'supportsSetExpression',
      'supportsDataBreakpoints', 'supportsDisassembleRequest', 'supportsInstructionBreakpoints',
      'supportsLoadedSourcesRequest', 'supportTerminateDebuggee', 'supportsExceptionInfoRequest']) assert.strictEqual(caps[c], true, c);
    assert.deepStrictEqual(caps.exceptionBreakpointFilters, [
      { filter: 'runtime', label: 'Run-time errors', default: true, description: 'Stop where the program makes a run-time error, before it ends' },
      { filter: 'fatal', label: 'Fatal errors', default: true, description: 'Stop at a fatal error of a builtin, before the program ends' },
    ]);
  }));

  it('reads every launch attribute that the editor extension declares', () => withClient(async (dc) => {
    const extension = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'editors', 'vscode', 'package.json'), 'utf8'));
    const debuggerEntry = extension.contributes.debuggers.find((d) => d.type === 'progs');
    assert.deepStrictEqual([debuggerEntry.runtime, ...debuggerEntry.runtimeArgs], ['progstool', 'debug', '--dap']);
    await dc.initializeRequest();
    const wrong = { string: 1, array: 'x', boolean: 'yes' };
    const properties = debuggerEntry.configurationAttributes.launch.properties;
    for (const [name, schema] of Object.entries(properties)) {
      // A value of the wrong type is refused by name: the adapter reads it.
      const args = { program: program('counter'), [name]: wrong[schema.type] };
      await assert.rejects(dc.launchRequest(args), new RegExp(`'${name}' must be`), name);
    }
  }));

  it('runs a program to its end: output events and the exit status', () => withClient(async (dc) => {
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    await Promise.all([dc.configurationSequence(), dc.launch({ program: program('counter') })]);
    assert.strictEqual((await exited).body.exitCode, 0);
    await terminated;
    assert.strictEqual(dc.output.stdout, '1\n2\n3\ntotal 6\n');
  }));

  it('gives the program its arguments, and sends characters that the pipe cuts in two whole', () => withClient(async (dc) => {
    const exited = dc.waitForEvent('exited', 20000);
    await Promise.all([dc.configurationSequence(), dc.launch({ program: program('wide'), args: ['one', 'two words'] })]);
    assert.strictEqual((await exited).body.exitCode, 0);
    const lines = dc.output.stdout.split('\n');
    assert.strictEqual(lines[0], 'one two words ');
    assert.strictEqual(lines.length, 4002);
    const cut = lines.slice(1, -1).findIndex((l) => l !== 'a\u00e9\u20ac\u{1f600}'.repeat(25));
    assert.strictEqual(cut, -1, `line ${cut + 2}: ${JSON.stringify(lines[cut + 1])}`);
  }));

  it('holds back the start of a character until its end is printed, and sends it whole', () => withClient(async (dc) => {
    await launchTo(dc, 'halves', ['second', 'third', 'fourth'].map((mark) => ({ mark })), 'breakpoint');
    const seen = [dc.output.stdout];
    for (let stop = 0; stop < 2; stop++) {
      const next = dc.waitForEvent('stopped');
      await dc.continueRequest({ threadId: 1 });
      await next;
      seen.push(dc.output.stdout);
    }
    assert.deepStrictEqual(seen, ['a', 'a\u{1f600}b', 'a\u{1f600}b\u20acc']);
    assert.strictEqual(await runToEnd(dc, 'halves'), 0);
    assert.strictEqual(dc.output.stdout, 'a\u{1f600}b\u20acc\u00e9\n');
  }));

  it('refuses an unknown opcode by its function and line, and runs it with --unknown-opcodes=at-run', async () => {
    await withClient(async (dc) => {
      await dc.initializeRequest();
      await assert.rejects(dc.launchRequest({ program: program('guarded') }),
        new RegExp(`unknown opcode 123 at statement 2 in function get_item at guarded.pasm:${line('guarded', 'unknown')}`));
    });
    await withClient(async (dc) => {
      const exited = dc.waitForEvent('exited');
      await Promise.all([dc.configurationSequence(), dc.launch({ program: program('guarded') })]);
      assert.strictEqual((await exited).body.exitCode, 0);
      assert.strictEqual(dc.output.stdout, 'slow path\n');
    }, '--unknown-opcodes=at-run');
  });

  it('keeps the program\'s output and its commands\' off the protocol stream', async () => {
    // The adapter run directly: every byte it writes must belong to a frame.
    const child = spawnAdapter();
    let raw = Buffer.alloc(0);
    child.stdout.on('data', (d) => { raw = Buffer.concat([raw, d]); });
    const send = (seq, command, args) => {
      const body = JSON.stringify({ seq, type: 'request', command, arguments: args });
      child.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
    };
    const messages = () => {
      const list = [];
      let at = 0;
      while (at < raw.length) {
        const head = /^Content-Length: (\d+)\r\n\r\n/.exec(raw.subarray(at, at + 40).toString('latin1'));
        assert.ok(head, 'bytes outside a frame: ' + JSON.stringify(raw.subarray(at, at + 40).toString()));
        const start = at + head[0].length;
        if (start + Number(head[1]) > raw.length) break;
        list.push(JSON.parse(raw.subarray(start, start + Number(head[1])).toString('utf8')));
        at = start + Number(head[1]);
      }
      return list;
    };
    send(1, 'initialize', { adapterID: 'progs' });
    send(2, 'launch', { program: program('shout') });
    send(3, 'configurationDone', {});
    const exited = new Promise((resolve) => child.on('exit', resolve));
    for (let i = 0; i < 200 && !messages().some((m) => m.event === 'terminated'); i++) await new Promise((r) => setTimeout(r, 25));
    send(4, 'disconnect', {});
    assert.strictEqual(await within(exited, 5000, 'the exit after disconnect'), 0);
    const all = messages();
    const output = (category) => all.filter((m) => m.event === 'output' && m.body.category === category).map((m) => m.body.output).join('');
    assert.strictEqual(output('stdout'), 'printed\nfrom a command\n');
    assert.strictEqual(output('stderr'), 'on stderr\n');
    assert.strictEqual(all.find((m) => m.event === 'exited').body.exitCode, 0);
    assert.ok(all.some((m) => m.type === 'response' && m.command === 'disconnect' && m.success));
  });

  it('stops at a line breakpoint with the stack trace and the variables', () => withClient(async (dc) => {
    await dc.hitBreakpoint({ program: program('counter') }, { path: source('counter'), line: line('counter', 'show-first') });
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.strictEqual(frames.length, 2);
    assert.match(frames[0].name, /^show \(n = 1\)/);
    assert.strictEqual(frames[0].source.path, source('counter'));
    assert.strictEqual(frames[1].line, line('counter', 'call-show'));
    assert.match(frames[1].name, /^main/);
    const locals = await scopeVariables(dc, 'Locals');
    assert.strictEqual(locals.n.value, '1');
    assert.strictEqual(locals.twice.value, '0');
    // The caller's locals through its own frame.
    const scopes = await dc.scopesRequest({ frameId: frames[1].id });
    const mainLocals = await dc.variablesRequest({ variablesReference: scopes.body.scopes[0].variablesReference });
    assert.strictEqual(mainLocals.body.variables.find((v) => v.name === 'i').value, '1');
    const globals = await scopeVariables(dc, 'Globals');
    assert.strictEqual(globals.total.value, '0');
    const home = await children(dc, globals.home);
    assert.deepStrictEqual([home.x.value, home.y.value, home.z.value], ['1', '2', '3']);
    const entities = await scopeVariables(dc, 'Entities');
    assert.strictEqual(entities['entity 1'].value, 'entity 1 (box)');
    const fields = await children(dc, entities['entity 1']);
    assert.strictEqual(fields.health.value, '100');
    assert.strictEqual(fields.classname.value, '"box"');
    const origin = await children(dc, fields.origin);
    assert.strictEqual(origin.z.value, '3');
    assert.strictEqual(await runToEnd(dc), 0);
  }));

  it('moves a breakpoint to the next line with code and refuses one past the code', () => withClient(async (dc) => {
    await dc.launch({ program: program('counter') });
    const blank = line('counter', 'loop-add') - 2;  // the empty line above "loop:"
    const set = await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [{ line: blank }, { line: 9999 }, { line: 0 }] });
    const [moved, past, none] = set.body.breakpoints;
    assert.deepStrictEqual([none.verified, none.message], [false, 'no line 0']);
    assert.strictEqual(moved.verified, true);
    assert.strictEqual(moved.line, line('counter', 'loop-add'));
    assert.strictEqual(past.verified, false);
    assert.match(past.message, /no code at or after line 9999/);
  }));

  it('resolves a breakpoint set before the launch and says so', () => withClient(async (dc) => {
    await dc.initializeRequest();
    const early = await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [{ line: line('counter', 'show-first') }] });
    assert.strictEqual(early.body.breakpoints[0].verified, false);
    const changed = dc.waitForEvent('breakpoint');
    await dc.launchRequest({ program: program('counter') });
    const event = await changed;
    assert.strictEqual(event.body.breakpoint.id, early.body.breakpoints[0].id);
    assert.strictEqual(event.body.breakpoint.verified, true);
    const stopped = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    assert.strictEqual((await stopped).body.reason, 'breakpoint');
    assert.strictEqual((await topFrame(dc)).line, line('counter', 'show-first'));
  }));

  it('stops where a condition holds, and at a hit count', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'show-first', condition: 'n == 2' }, { mark: 'loop-test', hitCondition: '3' }], 'breakpoint');
    assert.strictEqual(await evaluate(dc, 'n'), '2');
    // The third pass of the loop's test: i is 3 there.
    const next = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    const stop = await next;
    assert.strictEqual(stop.body.reason, 'breakpoint');
    assert.strictEqual((await topFrame(dc)).line, line('counter', 'loop-test'));
    assert.strictEqual(await evaluate(dc, 'i'), '3');
    assert.strictEqual(await runToEnd(dc), 0);
  }));

  // The loop's test runs with i = 1, 2, 3: the passes each hit condition stops at.
  for (const [hitCondition, passes] of [
    ['2', ['2', '3']], ['== 2', ['2']], ['!= 2', ['1', '3']], ['< 2', ['1']],
    ['<= 2', ['1', '2']], ['> 2', ['3']], ['>= 2', ['2', '3']], ['% 2', ['2']],
  ]) {
    it(`stops at the passes that the hit condition '${hitCondition}' lets through`, () => withClient(async (dc) => {
      await launchTo(dc, 'counter', [{ mark: 'loop-test', hitCondition }], 'breakpoint');
      const seen = [];
      for (;;) {
        seen.push(await evaluate(dc, 'i'));
        const next = Promise.race([dc.waitForEvent('stopped'), dc.waitForEvent('exited')]);
        await dc.continueRequest({ threadId: 1 });
        if ((await next).event === 'exited') break;
      }
      assert.deepStrictEqual(seen, passes);
    }));
  }

  it('counts on the hits of a breakpoint that stays when its source\'s list is set again', () => withClient(async (dc) => {
    const kept = { line: line('counter', 'loop-test'), hitCondition: '>= 2' };
    await launchTo(dc, 'counter', [kept], 'breakpoint');
    assert.strictEqual(await evaluate(dc, 'i'), '2');
    // The editor sends the whole list again as a breakpoint is added: the third pass is the third hit.
    await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [kept, { line: line('counter', 'print-total') }] });
    const next = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    await next;
    assert.deepStrictEqual([(await topFrame(dc)).line, await evaluate(dc, 'i')], [line('counter', 'loop-test'), '3']);
  }));

  it('stops where a condition cannot be tested, saying why in the console', () => withClient(async (dc) => {
    const event = await launchTo(dc, 'counter', [{ mark: 'show-first', condition: 'n.health > 0' }], 'breakpoint');
    assert.deepStrictEqual(event.body.hitBreakpointIds, [1]);
    assert.strictEqual(dc.output.console, "breakpoint 1: condition 'n.health > 0': 'n' is a float, not an entity or a vector\n");
  }));

  it('refuses a condition, hit count or log message it cannot read, naming it', () => withClient(async (dc) => {
    await dc.launch({ program: program('counter') });
    const set = await dc.setBreakpointsRequest({
      source: { path: source('counter') },
      breakpoints: [{ line: line('counter', 'show-first'), condition: 'n ==' }, { line: line('counter', 'loop-add'), hitCondition: 'often' },
        { line: line('counter', 'loop-test'), condition: 'n' + ' == 1'.repeat(20000) },
        { line: line('counter', 'after-show'), hitCondition: '>=' }, { line: line('counter', 'call-show'), hitCondition: '% 0' },
        { line: line('counter', 'print-total'), logMessage: 'total={total' }, { line: line('counter', 'show-return'), logMessage: 'n={n +}' }],
    });
    const [cond, hits, deep, bare, every, open, bad] = set.body.breakpoints;
    assert.strictEqual(cond.verified, false);
    assert.match(cond.message, /^condition: /);
    assert.strictEqual(hits.verified, false);
    assert.match(hits.message, /hit condition 'often'/);
    assert.strictEqual(deep.verified, false);
    assert.strictEqual(deep.message, "condition: expression nested too deeply at '==' (column 1003): at most 200 levels");
    // An operator without its count, and every 0th pass.
    for (const [b, text] of [[bare, '>='], [every, '% 0']]) {
      assert.strictEqual(b.verified, false);
      assert.ok(b.message.includes(`hit condition '${text}': expected a count`), b.message);
    }
    assert.strictEqual(open.verified, false);
    assert.strictEqual(open.message, "log message: '{' without '}'");
    assert.strictEqual(bad.verified, false);
    assert.strictEqual(bad.message, 'log message: expected a value at column 4, found end of expression');
    // None of them stops the program.
    const first = Promise.race([dc.waitForEvent('stopped'), dc.waitForEvent('exited')]);
    await dc.configurationDoneRequest();
    assert.deepStrictEqual([(await first).event, dc.output.stdout], ['exited', '1\n2\n3\ntotal 6\n']);
  }));

  it('prints a log point with its {expressions}, one it cannot read as <the reason>, and does not stop', () => withClient(async (dc) => {
    const terminated = dc.waitForEvent('terminated');
    await Promise.all([
      dc.waitForEvent('initialized').then(() => dc.setBreakpointsRequest({
        source: { path: source('counter') },
        breakpoints: [{ line: line('counter', 'after-show'), logMessage: 'i={i} total={total} home.z={home.z} {nosuch}' }],
      })).then(() => dc.configurationDoneRequest()),
      dc.launch({ program: program('counter') }),
    ]);
    await terminated;
    const unread = " <no global or local called 'nosuch'>\n";
    assert.strictEqual(dc.output.console, 'i=1 total=0 home.z=3' + unread + 'i=2 total=1 home.z=3' + unread + 'i=3 total=3 home.z=3' + unread);
    assert.strictEqual(dc.output.stdout, '1\n2\n3\ntotal 6\n');
  }));

  it('steps over, in and out', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'call-show-arg' }], 'breakpoint');
    await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [] });
    const stepTo = async (request, where, granularity) => {
      const stopped = dc.waitForEvent('stopped');
      await request({ threadId: 1, granularity });
      assert.strictEqual((await stopped).body.reason, 'step');
      const at = typeof where === 'number' ? where : line('counter', where);
      assert.strictEqual((await topFrame(dc)).line, at, 'after a step to ' + where);
    };
    await stepTo((a) => dc.nextRequest(a), 'call-show');
    await stepTo((a) => dc.stepInRequest(a), 'show-first');
    assert.match((await topFrame(dc)).name, /^show \(n = 1\)/);
    await stepTo((a) => dc.nextRequest(a), line('counter', 'show-first') + 1);
    await stepTo((a) => dc.stepInRequest(a), line('counter', 'show-first') + 2, 'instruction');
    assert.strictEqual(dc.output.stdout, '');
    // Out of show: its print has run, and main goes on after the call.
    await stepTo((a) => dc.stepOutRequest(a), 'after-show');
    assert.strictEqual(dc.output.stdout, '1\n');
    assert.deepStrictEqual(Object.keys(await scopeVariables(dc, 'Locals')), ['i', 'more', 'p', 'who', 'spot'], 'show returns no value');
    assert.match((await topFrame(dc)).name, /^main/);
    // Over a whole call.
    await stepTo((a) => dc.nextRequest(a), 'loop-test');
    await stepTo((a) => dc.nextRequest(a), line('counter', 'loop-test') + 1);
    await stepTo((a) => dc.nextRequest(a), 'loop-add');
    await stepTo((a) => dc.nextRequest(a), 'call-show-arg');
    await stepTo((a) => dc.nextRequest(a), 'call-show');
    await stepTo((a) => dc.nextRequest(a), 'after-show');
    assert.strictEqual(dc.output.stdout, '1\n2\n');
    assert.strictEqual(await runToEnd(dc), 0);
  }));

  it('evaluates names, fields, components and arithmetic', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'after-show' }], 'breakpoint');
    assert.strictEqual(await evaluate(dc, 'thing.health'), '100');
    assert.strictEqual(await evaluate(dc, 'thing.classname', 'hover'), '"box"');
    assert.strictEqual(await evaluate(dc, 'thing.origin.y'), '2');
    assert.strictEqual(await evaluate(dc, 'i * 10 + home.x', 'repl'), '11');
    assert.strictEqual(await evaluate(dc, 'thing.health > 50 && i == 1'), '1');
    const frame = await topFrame(dc);
    const result = await dc.evaluateRequest({ expression: 'thing', frameId: frame.id, context: 'watch' });
    assert.strictEqual((await children(dc, { name: 'thing', ...result.body })).health.value, '100', 'an entity opens into its fields');
    await assert.rejects(dc.evaluateRequest({ expression: 'nosuch', frameId: frame.id }), /nosuch/);
    await assert.rejects(dc.evaluateRequest({ expression: 'thing.nofield', frameId: frame.id }), /nofield/);
    const deep = '('.repeat(5000) + '1' + ')'.repeat(5000);
    await assert.rejects(dc.evaluateRequest({ expression: deep, frameId: frame.id }), /nested too deeply/);
    await assert.rejects(dc.evaluateRequest({ expression: '!'.repeat(1000) + '1', frameId: frame.id }), /nested too deeply/);
    // A run of 20,000 operators or fields is refused at the one past the bound; the adapter goes on.
    await assert.rejects(dc.evaluateRequest({ expression: '1+'.repeat(19999) + '1', frameId: frame.id }),
      /expression nested too deeply at '\+' \(column 402\): at most 200 levels/);
    await assert.rejects(dc.evaluateRequest({ expression: 'home' + '.x'.repeat(20000), frameId: frame.id }),
      /nested too deeply at '\.' \(column 405\)/);
    assert.strictEqual(await evaluate(dc, '1+'.repeat(200) + 'i'), '201');
    assert.strictEqual(await evaluate(dc, '('.repeat(60) + 'i' + ')'.repeat(60)), '1');
  }));

  it('sets a variable, and the program goes on with the new value', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'after-show' }], 'breakpoint');
    const frame = await topFrame(dc);
    const scopes = await dc.scopesRequest({ frameId: frame.id });
    const locals = scopes.body.scopes.find((s) => s.name === 'Locals');
    const set = await dc.setVariableRequest({ variablesReference: locals.variablesReference, name: 'i', value: '10' });
    assert.strictEqual(set.body.value, '10');
    await assert.rejects(dc.setVariableRequest({ variablesReference: locals.variablesReference, name: 'i', value: 'ten' }), /expected a float/);
    await assert.rejects(dc.setVariableRequest({ variablesReference: locals.variablesReference, name: 'nosuch', value: '1' }), /nosuch/);
    // An entity's field, through the Entities scope.
    const entities = await scopeVariables(dc, 'Entities');
    const set2 = await dc.setVariableRequest({ variablesReference: entities['entity 1'].variablesReference, name: 'health', value: '5' });
    assert.strictEqual(set2.body.value, '5');
    assert.strictEqual(await evaluate(dc, 'thing.health'), '5');
    // The breakpoint is taken away: total = 0 + 10, and the loop ends.
    await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [] });
    assert.strictEqual(await runToEnd(dc), 0);
    assert.strictEqual(dc.output.stdout, '1\ntotal 10\n');
  }));

  it('stops at a run-time error as an exception with its text', () => withClient(async (dc) => {
    const event = await launchTo(dc, 'fail', [], 'exception');
    assert.match(event.body.description, /assignment to world entity/);
    assert.strictEqual(event.body.text, event.body.description);
    const frame = await topFrame(dc);
    assert.match(frame.name, /^break_world/);
    assert.strictEqual(frame.line, line('fail', 'bad-store'));
    const info = await dc.exceptionInfoRequest({ threadId: 1 });
    assert.strictEqual(info.body.exceptionId, 'runtime');
    assert.strictEqual(await runToEnd(dc, 'fail'), 1);
    assert.match(dc.output.stdout, /^before\n/);
    assert.match(dc.output.stdout, /assignment to world entity/);
  }));

  it('goes back over a recorded run: stepBack, reverseContinue to the write of a data breakpoint', () => withClient(async (dc) => {
    const input = path.join(work, 'total.input');
    fs.writeFileSync(input, '3\n4\n5\n');
    const capabilities = dc.waitForEvent('capabilities');
    await launchTo(dc, 'total', [{ mark: 'print' }], 'breakpoint', { stdin: input, record: true });
    assert.strictEqual((await capabilities).body.capabilities.supportsStepBack, true);
    // An expression names what it watches; one that is no stored value cannot be watched.
    assert.strictEqual((await dc.dataBreakpointInfoRequest({ name: 'value' })).body.dataId, 'value');
    assert.strictEqual((await dc.dataBreakpointInfoRequest({ name: 'total + 1' })).body.dataId, null);
    assert.strictEqual(await evaluate(dc, 'total'), '17');
    // Who wrote the total: a data breakpoint on it, then back to its last write.
    const globals = (await dc.scopesRequest({ frameId: (await topFrame(dc)).id })).body.scopes.find((s) => s.name === 'Globals');
    const info = await dc.dataBreakpointInfoRequest({ variablesReference: globals.variablesReference, name: 'total' });
    assert.strictEqual(info.body.dataId, 'total');

    const set = await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.body.dataId }] });
    assert.strictEqual(set.body.breakpoints[0].verified, true);
    // The references of this stop go with it when the program goes back.
    const entities = (await dc.scopesRequest({ frameId: (await topFrame(dc)).id })).body.scopes.find((s) => s.name === 'Entities');
    const stale = Math.max(...(await dc.variablesRequest({ variablesReference: entities.variablesReference })).body.variables
      .map((v) => v.variablesReference));
    const back = [
      ['reverseContinue', {}, 'data breakpoint', 'again', '17 <- 12'],
      ['reverseContinue', {}, 'data breakpoint', 'add', '12 <- 7'],
      ['stepBack', {}, 'step', 'value', null],
      ['stepBack', { granularity: 'instruction' }, 'step', 'value', null],
    ];
    for (const [command, args, reason, mark, values] of back) {
      const stopped = dc.waitForEvent('stopped');
      await dc.customRequest(command, { threadId: 1, ...args });
      const event = await stopped;
      assert.strictEqual(event.body.reason, reason, command);
      // A data breakpoint's stop names it and its values, the later one first; a step's names none.
      assert.deepStrictEqual([event.body.description, event.body.hitBreakpointIds],
        values ? ['total: ' + values, [set.body.breakpoints[0].id]] : [undefined, undefined], command);
      assert.strictEqual((await topFrame(dc)).line, line('total', mark) - (command === 'stepBack' && args.granularity ? 1 : 0), command);
      await assert.rejects(dc.variablesRequest({ variablesReference: stale }), new RegExp(`no variablesReference ${stale}`), command);
    }
    assert.strictEqual(await evaluate(dc, 'total'), '7');
    // The past is not changed; forward again replays: the data breakpoint
    // stops as the run did, the input is not read again and nothing is
    // printed twice.
    const now = (await dc.scopesRequest({ frameId: (await topFrame(dc)).id })).body.scopes.find((s) => s.name === 'Globals');
    await assert.rejects(dc.setVariableRequest({ variablesReference: now.variablesReference, name: 'total', value: '1' }),
      /going over its record/);
    const stopped = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    assert.strictEqual((await stopped).body.reason, 'data breakpoint');
    await dc.setDataBreakpointsRequest({ breakpoints: [] });
    assert.strictEqual(await runToEnd(dc, 'total'), 0);
    assert.strictEqual(dc.output.stdout, 'reading\ntotal: 17\n');
  }));

  it('records a restarted run afresh: going back stops at its start, not in the run before', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'show-first' }], 'breakpoint', { record: true });
    // At a breakpoint at the end of the record a change is taken.
    const locals = (await dc.scopesRequest({ frameId: (await topFrame(dc)).id })).body.scopes[0];
    assert.strictEqual((await dc.setVariableRequest({ variablesReference: locals.variablesReference, name: 'twice', value: '5' })).body.value, '5');
    let stopped = dc.waitForEvent('stopped');
    await dc.restartRequest({});
    assert.strictEqual((await stopped).body.reason, 'breakpoint');
    stopped = dc.waitForEvent('stopped');
    await dc.customRequest('reverseContinue', { threadId: 1 });
    const back = (await stopped).body;
    const atStart = ['step', 'No more reverse-execution history.', 'No more reverse-execution history.'];
    assert.deepStrictEqual([back.reason, back.description, back.text], atStart);
    assert.strictEqual((await topFrame(dc)).line, line('counter', 'main-first'));
    // At the start already, a step back and a reverse continue stop there again, saying so.
    for (const command of ['stepBack', 'reverseContinue']) {
      stopped = dc.waitForEvent('stopped');
      await dc.customRequest(command, { threadId: 1 });
      const again = (await stopped).body;
      assert.deepStrictEqual([again.reason, again.description, again.text], atStart, command);
      assert.strictEqual((await topFrame(dc)).line, line('counter', 'main-first'), command);
    }
    // Forward from there the run goes on as recorded.
    stopped = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    assert.strictEqual((await stopped).body.reason, 'breakpoint');
    assert.strictEqual((await topFrame(dc)).line, line('counter', 'show-first'));
  }));

  it('goes back to a function breakpoint and to an instruction breakpoint, each stop by its own reason', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'show-first' }], 'breakpoint', { record: true });
    const at = Number((await topFrame(dc)).instructionPointerReference.slice(1));
    await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [] });
    const go = async (command, reason, id, n) => {
      const stopped = dc.waitForEvent('stopped');
      await dc.customRequest(command, { threadId: 1 });
      const body = (await stopped).body;
      assert.deepStrictEqual([body.reason, body.hitBreakpointIds, await evaluate(dc, 'n')], [reason, [id], n], command);
    };
    const byName = (await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'show' }] })).body.breakpoints[0].id;
    await go('continue', 'function breakpoint', byName, '2');
    await go('reverseContinue', 'function breakpoint', byName, '1');
    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    const byNumber = (await dc.customRequest('setInstructionBreakpoints', { breakpoints: [{ instructionReference: '@' + (at + 1) }] }))
      .body.breakpoints[0].id;
    await go('continue', 'instruction breakpoint', byNumber, '1');
    await go('continue', 'instruction breakpoint', byNumber, '2');
    await go('reverseContinue', 'instruction breakpoint', byNumber, '1');
  }));

  it('watches a local of the frame it stops in, by a data breakpoint on its name', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'show-first' }], 'breakpoint');
    await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [] });
    const set = await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: 'twice' }] });
    assert.strictEqual(set.body.breakpoints[0].verified, true);
    const hit = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    assert.deepStrictEqual([(await hit).body.reason, (await hit).body.description], ['data breakpoint', 'twice: 0 -> 2']);
  }));

  it('steps back only over a record', () => withClient(async (dc) => {
    const caps = (await dc.initializeRequest()).body;
    assert.ok(!caps.supportsStepBack);
    await launchTo(dc, 'counter', [{ mark: 'after-show' }], 'breakpoint');
    await assert.rejects(dc.customRequest('stepBack', { threadId: 1 }), /not recorded/);
    await assert.rejects(dc.customRequest('reverseContinue', { threadId: 1 }), /not recorded/);
  }));

  it('stops at a fatal error of a builtin as an exception with its report', () => withClient(async (dc) => {
    const event = await launchTo(dc, 'fatal', [], 'exception');
    // The description is the engine's message; the builtin's report came before the stop.
    assert.strictEqual(event.body.description, 'Error:Program error');
    assert.match(dc.output.stdout, /^======SERVER ERROR in main:\nit broke\n(.|\n)*Error:Program error\n/);
    assert.strictEqual((await topFrame(dc)).line, line('fatal', 'call-error'));
    assert.strictEqual((await dc.exceptionInfoRequest({ threadId: 1 })).body.exceptionId, 'fatal');
    assert.strictEqual(await runToEnd(dc, 'fatal'), 1);
  }));

  it('lets a run-time error end the program when its filter is off', () => withClient(async (dc) => {
    const exited = dc.waitForEvent('exited');
    await Promise.all([
      dc.waitForEvent('initialized').then(() => dc.setExceptionBreakpointsRequest({ filters: [] }))
        .then(() => dc.configurationDoneRequest()),
      dc.launch({ program: program('fail') }),
    ]);
    assert.strictEqual((await exited).body.exitCode, 1);
    await assert.rejects(dc.setExceptionBreakpointsRequest({ filters: ['everything'] }), /no filter 'everything'/);
  }));

  // Each filter stops its own kind of error only.
  for (const [name, filters, stops] of [
    ['fatal', ['fatal'], true], ['fatal', ['runtime'], false], ['fail', ['runtime'], true], ['fail', ['fatal'], false],
  ]) {
    it(`${stops ? 'stops' : 'does not stop'} at the error of ${name} with the filters ${filters}`, () => withClient(async (dc) => {
      const first = Promise.race([dc.waitForEvent('stopped'), dc.waitForEvent('exited')]);
      await Promise.all([
        dc.waitForEvent('initialized').then(() => dc.setExceptionBreakpointsRequest({ filters }))
          .then(() => dc.configurationDoneRequest()),
        dc.launch({ program: program(name) }),
      ]);
      const event = await first;
      assert.strictEqual(event.event, stops ? 'stopped' : 'exited');
      if (stops) assert.strictEqual(await runToEnd(dc, name), 1);
      else assert.strictEqual(event.body.exitCode, 1);
    }));
  }

  it('pauses a looping program', () => withClient(async (dc) => {
    await Promise.all([dc.configurationSequence(), dc.launch({ program: program('spin') })]);
    await new Promise((r) => setTimeout(r, 200));
    for (let round = 0; round < 2; round++) {
      const stopped = dc.waitForEvent('stopped', 2000);
      const start = process.hrtime.bigint();
      // Two requests while it runs: the first is served where the program is, the second after it.
      if (round === 1) await dc.threadsRequest();
      await dc.pauseRequest({ threadId: 1 });
      assert.strictEqual((await stopped).body.reason, 'pause');
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      console.log(`# pause stopped the looping program in ${ms.toFixed(1)} ms`);
      assert.match((await topFrame(dc)).name, /^main/);
      assert.ok(Number(await evaluate(dc, 'passes')) > 0);
      await dc.continueRequest({ threadId: 1 });
    }
  }));

  it('pauses a program that runs statements without end', () => withClient(async (dc) => {
    await Promise.all([dc.configurationSequence(), dc.launch({ program: program('forever') })]);
    await new Promise((r) => setTimeout(r, 100));
    const stopped = dc.waitForEvent('stopped', 2000);
    const start = process.hrtime.bigint();
    await dc.pauseRequest({ threadId: 1 });
    assert.strictEqual((await stopped).body.reason, 'pause');
    console.log(`# pause stopped the program running statements in ${(Number(process.hrtime.bigint() - start) / 1e6).toFixed(1)} ms`);
    const count = Number(await evaluate(dc, 'count'));
    assert.ok(count > 1000, 'count ' + count);
    // Stepping on from the pause: one pass of the loop.
    const stepped = dc.waitForEvent('stopped');
    await dc.nextRequest({ threadId: 1 });
    await stepped;
    assert.ok(Number(await evaluate(dc, 'count')) >= count);
  }, '--max-statements=none'));

  it('pauses a program waiting in a read, which then reads on', () => withClient(async (dc) => {
    const fifo = path.join(work, 'input.fifo');
    fs.rmSync(fifo, { force: true });
    childProcess.execFileSync('mkfifo', [fifo]);
    const writer = fs.openSync(fifo, 'r+');  // a writer that has not written yet: the read waits
    try {
      await Promise.all([dc.configurationSequence(), dc.launch({ program: program('echo'), stdin: fifo })]);
      await new Promise((r) => setTimeout(r, 200));
      const stopped = dc.waitForEvent('stopped', 2000);
      const start = process.hrtime.bigint();
      await dc.pauseRequest({ threadId: 1 });
      assert.strictEqual((await stopped).body.reason, 'pause');
      console.log(`# pause stopped the program waiting in a read in ${(Number(process.hrtime.bigint() - start) / 1e6).toFixed(1)} ms`);
      assert.strictEqual((await topFrame(dc)).line, line('echo', 'read'));
      const exited = dc.waitForEvent('exited');
      await dc.continueRequest({ threadId: 1 });
      fs.writeSync(writer, 'hello world\n');
      fs.closeSync(writer);  // the end of its input: the program ends
      assert.strictEqual((await exited).body.exitCode, 0);
    } catch (e) {
      try { fs.closeSync(writer); } catch (ignored) { /* closed already */ }
      throw e;
    }
    assert.strictEqual(dc.output.stdout, 'hello\nworld\n');
  }));

  it('recording, takes a change at a statement stop and refuses one while stopped inside a read', () => withClient(async (dc) => {
    const fifo = path.join(work, 'gate.fifo');
    fs.rmSync(fifo, { force: true });
    childProcess.execFileSync('mkfifo', [fifo]);
    const writer = fs.openSync(fifo, 'r+');  // a writer that has not written yet: the read waits
    try {
      await Promise.all([dc.configurationSequence(), dc.launch({ program: program('gate'), stdin: fifo, record: true })]);
      const pauseAt = async (mark) => {
        const stopped = dc.waitForEvent('stopped');
        await dc.pauseRequest({ threadId: 1 });
        assert.strictEqual((await stopped).body.reason, 'pause');
        assert.strictEqual((await topFrame(dc)).line, line('gate', mark));
        return (await dc.scopesRequest({ frameId: (await topFrame(dc)).id })).body.scopes.find((s) => s.name === 'Globals');
      };
      let globals = await pauseAt('wait');
      assert.strictEqual((await dc.setVariableRequest({ variablesReference: globals.variablesReference, name: 'open', value: '1' })).body.value, '1');
      await dc.continueRequest({ threadId: 1 });
      await new Promise((r) => setTimeout(r, 200));
      globals = await pauseAt('read');
      await assert.rejects(dc.setVariableRequest({ variablesReference: globals.variablesReference, name: 'open', value: '2' }),
        /setVariable: The program is recording and stopped inside a statement/);
      const exited = dc.waitForEvent('exited');
      await dc.continueRequest({ threadId: 1 });
      fs.writeSync(writer, 'through\n');
      fs.closeSync(writer);
      assert.strictEqual((await exited).body.exitCode, 0);
    } catch (e) {
      try { fs.closeSync(writer); } catch (ignored) { /* closed already */ }
      throw e;
    }
    assert.strictEqual(dc.output.stdout, 'through');
  }, '--max-statements=none'));

  it('pauses a program waiting to open a FIFO, which then opens it', () => withClient(async (dc) => {
    const fifo = path.join(work, 'opener.fifo');
    fs.rmSync(fifo, { force: true });
    childProcess.execFileSync('mkfifo', [fifo]);
    await Promise.all([dc.configurationSequence(), dc.launch({ program: program('opener'), cwd: work })]);
    await new Promise((r) => setTimeout(r, 200));
    const stopped = dc.waitForEvent('stopped', 2000);
    await dc.pauseRequest({ threadId: 1 });
    assert.strictEqual((await stopped).body.reason, 'pause');
    assert.strictEqual((await topFrame(dc)).line, line('opener', 'open'));
    const exited = dc.waitForEvent('exited');
    await dc.continueRequest({ threadId: 1 });
    const writer = fs.openSync(fifo, 'w');  // meets the open made again
    fs.writeSync(writer, 'through the pipe\n');
    fs.closeSync(writer);
    assert.strictEqual((await exited).body.exitCode, 0);
    assert.strictEqual(dc.output.stdout, 'through the pipe\n');
  }));

  it('answers malformed messages, unknown requests and bad arguments with errors, and goes on', () => withClient(async (dc) => {
    // Each answer within two seconds: a frame the adapter waits on fails here, not at the suite's time limit.
    const raw = (text, seq = 0, ms = 2000) => within(new Promise((resolve) => {
      dc.pendingRequests.set(seq, resolve);  // responses to what has no seq come with request_seq 0
      dc.outputStream.write(text);
    }), ms, 'the answer to ' + JSON.stringify(text.slice(-60)));
    const frame = (message) => `Content-Length: ${JSON.stringify(message).length}\r\n\r\n${JSON.stringify(message)}`;
    const unnumbered = [];  // the messages of every answer to what has no seq
    const dispatch = dc.dispatch.bind(dc);
    dc.dispatch = (body) => {
      const m = JSON.parse(body);
      if (m.type === 'response' && m.request_seq === 0) unnumbered.push(m.message);
      dispatch(body);
    };
    let answer = await raw('Content-Length: 9\r\n\r\n{"seq": 1');
    assert.strictEqual(answer.success, false);
    assert.match(answer.message, /not JSON/);
    answer = await raw('Content-Length: 2\r\n\r\n[]');
    assert.match(answer.message, /not a JSON object/);
    answer = await raw('Content-Size: 2\r\n\r\n');
    assert.match(answer.message, /without Content-Length/);
    answer = await raw('Content-Length 2\r\n\r\n');
    assert.match(answer.message, /a header line without ':'/);
    for (const value of ['12a', '', '1234567890123456789', '-1']) {
      answer = await raw(`Content-Length: ${value}\r\n\r\n`);
      assert.strictEqual(answer.message, `malformed message: Content-Length '${value}' is not a byte count`);
    }
    // Other fields are passed over, the name is read in any case, blanks around the value too.
    answer = await raw('Content-Type: application/json\r\ncontent-LENGTH:  2 \r\n\r\n[]');
    assert.strictEqual(answer.message, 'malformed message: the body is not a JSON object');
    // A header of 8192 bytes is read; one byte more is refused.
    const padded = (bytes, length) => {
      const head = `Content-Length: ${length}\r\nX-Pad: `;
      return head + 'a'.repeat(bytes - head.length) + '\r\n\r\n';
    };
    answer = await raw(`${padded(8192, 2)}[]`);
    assert.match(answer.message, /not a JSON object/);
    // The same header in two pieces, its last line's end not yet there: the adapter waits for the rest.
    dc.outputStream.write(padded(8192, 2).slice(0, -1));
    await new Promise((r) => setTimeout(r, 100));
    answer = await raw('\n[]');
    assert.match(answer.message, /not a JSON object/);
    answer = await raw(padded(8193, 0));
    assert.match(answer.message, /a header longer than 8192 bytes/);
    // A body of 16 MiB is read; one byte more is refused and skipped, and the next message is read.
    const limit = 16 * 1024 * 1024;
    const big = (bytes, seq) => {
      const head = `{"seq": ${seq}, "type": "request", "command": "threads", "arguments": {"pad": "`;
      return head + 'a'.repeat(bytes - head.length - 3) + '"}}';
    };
    answer = await raw(`Content-Length: ${limit}\r\n\r\n${big(limit, 81)}`, 81, 10000);
    assert.strictEqual(answer.success, true);
    const refused = raw(`Content-Length: ${limit + 1}\r\n\r\n${big(limit + 1, 82)}${frame({ seq: 87, type: 'request', command: 'threads' })}`, 0, 10000);
    const after = new Promise((resolve) => dc.pendingRequests.set(87, resolve));
    answer = await refused;
    assert.strictEqual(answer.message, `malformed message: a body of ${limit + 1} bytes is larger than the limit of ${limit}`);
    assert.strictEqual((await within(after, 5000, 'the answer to the message after the refused body')).success, true);
    assert.strictEqual(unnumbered.at(-1), answer.message, 'an answer to the refused body\'s bytes');
    answer = await raw(frame({ seq: 77, type: 'request' }), 77);
    assert.strictEqual(answer.request_seq, 77);
    assert.match(answer.message, /without a 'command'/);
    // Blank lines between two messages are passed over.
    answer = await raw('\r\n' + frame({ seq: 78, type: 'request', command: 'threads' }), 78);
    assert.strictEqual(answer.success, true);
    // An event is refused; a response is passed over (the adapter asks nothing): the next answer is the threads request's.
    answer = await raw(frame({ seq: 83, type: 'event', event: 'x' }), 83);
    assert.strictEqual(answer.message, "malformed message: 'type' is 'event', not 'request'");
    let answeredResponse = false;
    dc.pendingRequests.set(84, () => { answeredResponse = true; });
    answer = await raw(frame({ seq: 84, type: 'response', request_seq: 1, success: true }) + frame({ seq: 85, type: 'request', command: 'threads' }), 85);
    assert.deepStrictEqual([answeredResponse, answer.success], [false, true]);
    dc.pendingRequests.delete(84);
    answer = await raw(frame({ seq: 86, type: 'request', command: 'threads', arguments: 5 }), 86);
    assert.strictEqual(answer.message, "threads: 'arguments' must be an object");
    for (const [seq, args, message] of [
      [79, { adapterID: 5 }, "initialize: 'adapterID' must be a string"],
      [80, { linesStartAt1: 'yes' }, "initialize: 'linesStartAt1' must be true or false"],
    ]) {
      answer = await raw(frame({ seq, type: 'request', command: 'initialize', arguments: args }), seq);
      assert.deepStrictEqual([answer.success, answer.message], [false, message]);
    }
    await assert.rejects(dc.customRequest('frobnicate'), /unknown request 'frobnicate'/);
    await assert.rejects(dc.launchRequest({ program: 42 }), /launch: 'program' must be a string/);
    await assert.rejects(dc.launchRequest({ program: path.join(work, 'missing.dat') }), /missing\.dat/);
    await assert.rejects(dc.setBreakpointsRequest({ breakpoints: [] }), /'source'/);
    // The session goes on: a breakpoint is hit, then bad requests at the stop.
    await dc.hitBreakpoint({ program: program('counter') }, { path: source('counter'), line: line('counter', 'show-first') });
    await assert.rejects(dc.variablesRequest({ variablesReference: 'x' }), /'variablesReference' must be an integer/);
    await assert.rejects(dc.variablesRequest({ variablesReference: 999 }), /no variablesReference 999/);
    await assert.rejects(dc.stackTraceRequest({ threadId: 5 }), /no thread 5/);
    await assert.rejects(dc.scopesRequest({ frameId: 40 }), /no frame 40/);
    assert.strictEqual(await evaluate(dc, 'n'), '1');
    assert.strictEqual(await runToEnd(dc), 0);
  }));

  // Each [command, arguments, the refusal's exact text]; a row whose text is
  // an object is answered, with that body.
  const refusals = async (dc, rows) => {
    for (const [command, args, want] of rows) {
      if (typeof want === 'string') await assert.rejects(dc.customRequest(command, args), (e) => e.message === want, `${command}: ${want}`);
      else assert.deepStrictEqual((await dc.customRequest(command, args)).body, want, command);
    }
  };

  it('refuses requests out of their place, and bad arguments, each by its own text', () => withClient(async (dc) => {
    await dc.initializeRequest();
    const counter = program('counter');
    await refusals(dc, [
      ['configurationDone', {}, 'configurationDone: no program is launched'],
      ['attach', {}, 'attach: progstool debug only launches programs'],
      ['restart', {}, 'restart: no program is running'],
      ['stackTrace', { threadId: 1 }, 'stackTrace: the program is not stopped'],
      ['launch', { program: counter, recordLimit: '5T' }, "launch: 'recordLimit' takes a size: bytes, or a number with K, M or G"],
      ['launch', { program: counter, cwd: '/nonexistent-folder' }, "launch: cannot change to the folder '/nonexistent-folder': No such file or directory"],
      ['launch', { program: counter, args: ['a', 5] }, "launch: 'args' must be an array of strings"],
      ['launch', { program: counter, stdin: path.join(work, 'no-such-input') },
        `launch: 'stdin': cannot open ${path.join(work, 'no-such-input')}: No such file or directory`],
      ['setBreakpoints', {}, "setBreakpoints: 'source' must be an object"],
      ['setBreakpoints', { source: 'x' }, "setBreakpoints: 'source' must be an object"],
      ['setBreakpoints', { source: { path: 1 } }, "setBreakpoints: 'source.path' must be a string"],
      ['setBreakpoints', { source: { path: 'x' }, lines: ['a'] }, "setBreakpoints: 'lines' must hold integers"],
      ['setBreakpoints', { source: { path: 'x' }, breakpoints: [5] }, 'setBreakpoints: each breakpoint must be an object'],
      ['setBreakpoints', { source: { path: 'x' }, breakpoints: [{}] }, "setBreakpoints: 'line' must be given"],
      ['setBreakpoints', { source: { path: 'x' }, breakpoints: [{ line: 'a' }] }, "setBreakpoints: 'line' must be an integer"],
      ['setBreakpoints', { source: { path: 'x' }, breakpoints: [{ line: 1, condition: 1 }] }, "setBreakpoints: 'condition' must be a string"],
      ['setBreakpoints', { source: { path: 'x' }, breakpoints: [{ line: 1, hitCondition: 1 }] }, "setBreakpoints: 'hitCondition' must be a string"],
      ['setBreakpoints', { source: { path: 'x' }, breakpoints: [{ line: 1, logMessage: 1 }] }, "setBreakpoints: 'logMessage' must be a string"],
      ['setFunctionBreakpoints', {}, "setFunctionBreakpoints: 'breakpoints' must be given"],
      ['setFunctionBreakpoints', { breakpoints: [5] }, 'setFunctionBreakpoints: each breakpoint must be an object'],
      ['setFunctionBreakpoints', { breakpoints: [{}] }, "setFunctionBreakpoints: 'name' must be given"],
      ['setFunctionBreakpoints', { breakpoints: [{ name: 'show', condition: 1 }] }, "setFunctionBreakpoints: 'condition' must be a string"],
      ['setFunctionBreakpoints', { breakpoints: [{ name: 'show', hitCondition: 1 }] }, "setFunctionBreakpoints: 'hitCondition' must be a string"],
      ['setExceptionBreakpoints', {}, "setExceptionBreakpoints: 'filters' must be given"],
      ['setExceptionBreakpoints', { filters: [1] }, "setExceptionBreakpoints: 'filters' must hold texts"],
      ['setInstructionBreakpoints', {}, "setInstructionBreakpoints: 'breakpoints' must be given"],
      ['setInstructionBreakpoints', { breakpoints: [5] }, 'setInstructionBreakpoints: each breakpoint must be an object'],
      ['setInstructionBreakpoints', { breakpoints: [{}] }, "setInstructionBreakpoints: 'instructionReference' must be given"],
      ['setInstructionBreakpoints', { breakpoints: [{ instructionReference: '@1', offset: 'x' }] }, "setInstructionBreakpoints: 'offset' must be an integer"],
      ['setInstructionBreakpoints', { breakpoints: [{ instructionReference: '@1', condition: 5 }] }, "setInstructionBreakpoints: 'condition' must be a string"],
      ['setInstructionBreakpoints', { breakpoints: [{ instructionReference: '@1', hitCondition: 5 }] },
        "setInstructionBreakpoints: 'hitCondition' must be a string"],
      ['setInstructionBreakpoints', { breakpoints: [{ instructionReference: '@1' }] },
        { breakpoints: [{ id: 1, verified: false, message: 'the program is not loaded yet' }] }],
      ['dataBreakpointInfo', { name: 'total' }, { dataId: null, description: 'the program is not loaded' }],
      ['source', { sourceReference: 1 }, 'source: no sourceReference 1'],
      ['source', { source: { sourceReference: 'x' } }, "source: 'sourceReference' must be an integer"],
      ['threads', {}, { threads: [{ id: 1, name: 'main' }] }],
      ['setExceptionBreakpoints', { filters: ['runtime'] }, { breakpoints: [{ verified: true }] }],
      ['setBreakpoints', { source: { path: 'x' }, lines: Array(10001).fill(1) }, 'setBreakpoints: more than 10000 breakpoints in one source'],
      ['setFunctionBreakpoints', { breakpoints: Array(10001).fill({ name: 'show' }) }, 'setFunctionBreakpoints: more than 10000 breakpoints'],
      ['setDataBreakpoints', { breakpoints: Array(10001).fill({ dataId: 'total' }) }, 'setDataBreakpoints: more than 10000 breakpoints'],
      ['setInstructionBreakpoints', { breakpoints: Array(10001).fill({ instructionReference: '@1' }) },
        'setInstructionBreakpoints: more than 10000 breakpoints'],
    ]);
    await dc.launchRequest({ program: counter, stopOnEntry: true });
    const entry = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    await entry;
    await refusals(dc, [
      ['launch', { program: counter }, 'launch: a program is launched already'],
      ['configurationDone', {}, {}],  // answered again; the program runs once
      ['exceptionInfo', { threadId: 1 }, 'exceptionInfo: the program is not stopped at an error'],
      ['scopes', {}, "scopes: 'frameId' must be given"],
      ['scopes', { frameId: 9 }, 'scopes: no frame 9'],
      ['next', { threadId: 'one' }, "next: 'threadId' must be an integer"],
      ['stepBack', { granularity: 5 }, "stepBack: 'granularity' must be a string"],
      ['evaluate', { expression: 'i', frameId: 9 }, 'evaluate: no frame 9'],
      ['setExpression', { expression: 'i', value: '1', frameId: 9 }, 'setExpression: no frame 9'],
      ['setVariable', { variablesReference: 99, name: 'i', value: '1' }, 'setVariable: no variablesReference 99'],
      ['dataBreakpointInfo', { name: 'total', variablesReference: 99 }, 'dataBreakpointInfo: no variablesReference 99'],
      ['dataBreakpointInfo', { name: 'i' }, { dataId: null, description: "'i' is a local: only globals and entity fields can be watched" }],
      ['dataBreakpointInfo', { name: 'total' }, { dataId: 'total', description: 'total', accessTypes: ['write'], canPersist: false }],
      ['disassemble', { memoryReference: 'pc', instructionCount: 1 }, "disassemble: 'memoryReference' must be a statement reference @N, not 'pc'"],
      ['disassemble', { memoryReference: '@0', instructionCount: 100001 }, "disassemble: 'instructionCount' must be from 0 to 100000"],
      ['disassemble', { memoryReference: '@0', instructionCount: -1 }, "disassemble: 'instructionCount' must be from 0 to 100000"],
      // References reach 2^40 statements either way; none of them past the program's end is an instruction.
      ['disassemble', { memoryReference: '@1099511627777', instructionCount: 1 },
        "disassemble: 'memoryReference' must be a statement reference @N, not '@1099511627777'"],
      ['disassemble', { memoryReference: '@-1099511627776', instructionOffset: -5, instructionCount: 1 },
        { instructions: [{ address: '@-1099511627781', instruction: '', presentationHint: 'invalid' }] }],
      ['disassemble', { memoryReference: '@2', offset: 16, instructionCount: 1 },
        (await dc.disassembleRequest({ memoryReference: '@4', instructionCount: 1 })).body],
      ['setInstructionBreakpoints', { breakpoints: [{ instructionReference: '@999' }] },
        { breakpoints: [{ id: 2, verified: false, message: `no statement @999 (the program has statements 0 to ${(await statementCount(dc)) - 1})` }] }],
    ]);
    assert.strictEqual(await runToEnd(dc), 0);
  }));

  it('numbers lines from 0 for a client that asks so', () => withClient(async (dc) => {
    const at = line('counter', 'show-first') - 1;
    await dc.initializeRequest({ adapterID: 'progs', linesStartAt1: false });
    await dc.launchRequest({ program: program('counter') });
    const set = await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [{ line: at }] });
    assert.strictEqual(set.body.breakpoints[0].line, at);
    const stopped = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    await stopped;
    const frame = await topFrame(dc);
    assert.strictEqual(frame.line, at);
    const listing = (await dc.disassembleRequest({ memoryReference: frame.instructionPointerReference, instructionCount: 1 })).body;
    assert.strictEqual(listing.instructions[0].line, at);
  }));

  it('runs without stopping with noDebug, and ends a program on terminate', async () => {
    await withClient(async (dc) => {
      const exited = dc.waitForEvent('exited');
      await Promise.all([
        dc.waitForEvent('initialized').then(() => dc.setBreakpointsRequest({ source: { path: source('counter') },
          breakpoints: [{ line: line('counter', 'show-first') }] })).then(() => dc.configurationDoneRequest()),
        dc.launch({ program: program('counter'), noDebug: true }),
      ]);
      assert.strictEqual((await exited).body.exitCode, 0);
      assert.strictEqual(dc.output.stdout, '1\n2\n3\ntotal 6\n');
    });
    await withClient(async (dc) => {
      await Promise.all([dc.configurationSequence(), dc.launch({ program: program('spin') })]);
      const terminated = dc.waitForEvent('terminated');
      let exitedEvent = false;
      dc.on('exited', () => { exitedEvent = true; });
      await dc.terminateRequest({});
      await terminated;
      // The program goes no further; the session answers until the client disconnects.
      assert.strictEqual((await dc.threadsRequest()).body.threads.length, 1);
      await assert.rejects(dc.continueRequest({ threadId: 1 }), (e) => e.message === 'continue: the program is not stopped');
      const child = dc._adapterProcess;
      const gone = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
      await dc.disconnectRequest({});
      assert.strictEqual(await within(gone, 3000, 'the exit after disconnect'), 0);
      assert.strictEqual(exitedEvent, false);
    });
  });

  it('stops at a function breakpoint and on entry', () => withClient(async (dc) => {
    await dc.launch({ program: program('counter'), stopOnEntry: true });
    const entry = dc.waitForEvent('stopped');
    const set = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'show' }, { name: 'nosuch' }, { name: 'print' }] });
    assert.deepStrictEqual(set.body.breakpoints.map((b) => [b.verified, b.message]), [
      [true, undefined],
      [false, "no function called 'nosuch'"],
      [false, 'print is builtin 8: it runs no statements to stop at'],
    ]);
    await dc.configurationDoneRequest();
    assert.strictEqual((await entry).body.reason, 'entry');
    assert.strictEqual((await topFrame(dc)).line, line('counter', 'main-first'));
    const hit = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    assert.strictEqual((await hit).body.reason, 'function breakpoint');
    assert.match((await topFrame(dc)).name, /^show/);
  }));

  it('ends the session and the program when its input closes', () => withClient(async (dc) => {
    await Promise.all([dc.configurationSequence(), dc.launch({ program: program('spin') })]);
    const child = dc._adapterProcess;
    const gone = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    child.stdin.end();
    let timer;
    const code = await Promise.race([gone, new Promise((r) => { timer = setTimeout(() => r('still running'), 5000); })]);
    clearTimeout(timer);
    assert.strictEqual(code, 0);
  }));

  it('ends with status 0 when the client stops reading its output', async () => {
    const a = rawAdapter();
    a.send(a.frame(1, 'initialize', { adapterID: 'progs' }));
    await within(new Promise((resolve) => { const wait = () => (a.messages.length ? resolve() : setTimeout(wait, 10)); wait(); }),
      5000, 'the initialize response');
    a.child.stdout.destroy();  // the client has gone: the next write fails
    a.send(a.frame(2, 'launch', { program: program('loud') }) + a.frame(3, 'configurationDone'));
    assert.strictEqual(await within(a.exited, 5000, 'the exit after the client went'), 0);
  });

  // A request whose arguments are the JSON text [args] as written (numbers
  // past what a double holds exactly); its response.
  const rawRequest = (dc, seq, command, args) => within(new Promise((resolve) => {
    dc.pendingRequests.set(seq, resolve);
    const body = `{"seq": ${seq}, "type": "request", "command": "${command}", "arguments": ${args}}`;
    dc.outputStream.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
  }), 5000, `the response to ${command} ${args}`);

  it('opens locals that hold an entity and a vector, and pages lists from any start by any count', () => withClient(async (dc) => {
    await dc.hitBreakpoint({ program: program('counter') }, { path: source('counter'), line: line('counter', 'show-first') });
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    // Both frames' scopes: four containers, and main's entity local adds the fifth while its list is read.
    await dc.scopesRequest({ frameId: frames[0].id });
    const ref = (await dc.scopesRequest({ frameId: frames[1].id })).body.scopes[0].variablesReference;
    assert.strictEqual(ref, 4);
    const all = (await dc.variablesRequest({ variablesReference: ref })).body.variables;
    const mainLocals = Object.fromEntries(all.map((v) => [v.name, v]));
    // Listing them adds a container for each; the list read on from the one asked for.
    assert.deepStrictEqual(all.map((v) => v.name), ['i', 'more', 'p', 'who', 'spot']);
    assert.strictEqual(mainLocals.who.value, 'entity 1');
    assert.strictEqual((await children(dc, mainLocals.who)).health.value, '100');
    const spot = await children(dc, mainLocals.spot);
    assert.deepStrictEqual([spot.x.value, spot.y.value, spot.z.value], ['1', '2', '3']);
    const names = all.map((v) => v.name);
    let seq = 1000;
    for (const [args, want] of [
      ['{"start": 1, "count": 1}', names.slice(1, 2)],
      ['{"start": 3}', names.slice(3)],
      ['{"start": 1, "count": 9223372036854775807}', names.slice(1)],
      ['{"start": 9223372036854775807, "count": 9223372036854775807}', []],
      ['{"start": -5, "count": 2}', names.slice(0, 2)],
    ]) {
      const answer = await rawRequest(dc, seq++, 'variables', `{"variablesReference": ${ref}, ${args.slice(1)}`);
      assert.ok(answer.success, args + ': ' + answer.message);
      assert.deepStrictEqual(answer.body.variables.map((v) => v.name), want, args);
    }
    for (const [args, want] of [
      ['{"threadId": 1, "startFrame": 1, "levels": 9223372036854775807}', [frames[1].name]],
      ['{"threadId": 1, "startFrame": 0, "levels": 1}', [frames[0].name]],
      ['{"threadId": 1, "startFrame": 9223372036854775807, "levels": 9223372036854775807}', []],
    ]) {
      const answer = await rawRequest(dc, seq++, 'stackTrace', args);
      assert.deepStrictEqual(answer.body.stackFrames.map((f) => f.name), want, args);
      assert.strictEqual(answer.body.totalFrames, 2);
    }
  }));

  it('lists each name once by its first definition, and reads and sets a caller\'s own locals', () => withClient(async (dc) => {
    await launchTo(dc, 'twins', [{ mark: 'bottom' }], 'breakpoint');
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.deepStrictEqual(frames.map((f) => f.name.replace(/ +@.*/, '')), ['down (n = 1)', 'down (n = 2)', 'down (n = 3)', 'main ()']);
    const scopes = async (frame) => Object.fromEntries((await dc.scopesRequest({ frameId: frame.id })).body.scopes.map((s) => [s.name, s.variablesReference]));
    const list = async (ref) => (await dc.variablesRequest({ variablesReference: ref })).body.variables.map((v) => [v.name, v.value]);
    const inner = await scopes(frames[0]);
    const caller = await scopes(frames[1]);
    assert.deepStrictEqual(await list(inner.Locals), [['n', '1'], ['left', '0']]);
    assert.deepStrictEqual(await list(caller.Locals), [['n', '2'], ['left', '1']]);
    assert.deepStrictEqual((await list(inner.Globals)).map(([name]) => name), ['health', 'total']);
    const world = (await dc.variablesRequest({ variablesReference: inner.Entities })).body.variables[0];
    assert.deepStrictEqual(await list(world.variablesReference), [['health', '0']]);
    // The caller's n is its own word, kept while the inner calls run: set there, read there.
    assert.strictEqual((await dc.setVariableRequest({ variablesReference: caller.Locals, name: 'n', value: '7' })).body.value, '7');
    assert.deepStrictEqual(await list(caller.Locals), [['n', '7'], ['left', '1']]);
    assert.deepStrictEqual(await list(inner.Locals), [['n', '1'], ['left', '0']]);
    assert.strictEqual((await dc.evaluateRequest({ expression: 'n', frameId: frames[1].id })).body.result, '7');
    // A function whose first statement is statement 0 is no builtin.
    const first = (await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'first' }] })).body.breakpoints[0];
    assert.deepStrictEqual([first.verified, first.message], [true, undefined]);
  }));

  it('lists a pool of 160,000 entities, whole and by pages', () => withClient(async (dc) => {
    await launchTo(dc, 'crowd', [{ mark: 'full' }], 'breakpoint');
    const frame = await topFrame(dc);
    const entities = (await dc.scopesRequest({ frameId: frame.id })).body.scopes.find((s) => s.name === 'Entities');
    const page = await dc.variablesRequest({ variablesReference: entities.variablesReference, start: 150000, count: 2 });
    assert.deepStrictEqual(page.body.variables.map((v) => v.name), ['entity 150000', 'entity 150001']);
    // Only the page's entities were given references: the next one is the fifth of this stop.
    assert.strictEqual(page.body.variables[0].variablesReference, 4);
    dc.responseTimeout = 20000;
    const whole = await dc.variablesRequest({ variablesReference: entities.variablesReference });
    assert.strictEqual(whole.body.variables.length, 160000);
    assert.strictEqual(whole.body.variables[159999].name, 'entity 159999');
    assert.strictEqual(whole.body.variables[150000].variablesReference, 4);
  }, '--entities=160001'));

  it('says why a breakpoint set before the launch, or in a program without a line table, waits', () => withClient(async (dc) => {
    await dc.initializeRequest();
    // The legacy lines array places breakpoints as the breakpoints array does; ids count from 1.
    const early = await dc.setBreakpointsRequest({ source: { path: source('counter') }, lines: [line('counter', 'show-first'), line('counter', 'loop-add')] });
    assert.deepStrictEqual(early.body.breakpoints.map((b) => [b.id, b.verified, b.message]),
      [[1, false, 'the program is not loaded yet'], [2, false, 'the program is not loaded yet']]);
    const changed = [];
    dc.on('breakpoint', (e) => changed.push(e.body.breakpoint));
    await dc.launchRequest({ program: program('counter') });
    assert.deepStrictEqual(changed.map((b) => [b.id, b.verified, b.message, b.line]),
      [[1, true, undefined, line('counter', 'show-first')], [2, true, undefined, line('counter', 'loop-add')]]);
  }));

  it('asks for a function breakpoint in a program without a line table', () => withClient(async (dc) => {
    fs.copyFileSync(program('counter'), path.join(work, 'bare.dat'));
    await dc.launch({ program: path.join(work, 'bare.dat') });
    const set = await dc.setBreakpointsRequest({ source: { path: source('counter') }, lines: [line('counter', 'show-first')] });
    assert.strictEqual(set.body.breakpoints[0].verified, false);
    assert.strictEqual(set.body.breakpoints[0].message, 'the program has no line table: set a function breakpoint');
  }));

  it('refuses what cannot be launched, then launches a good program and runs it', () => withClient(async (dc) => {
    await dc.initializeRequest();
    const folder = path.join(work, 'a-folder');
    fs.mkdirSync(folder, { recursive: true });
    const broken = path.join(work, 'broken.dat');
    fs.writeFileSync(broken, Buffer.from([6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8]));
    for (const [args, message] of [
      [{ program: source('counter') }, /counter\.pasm is a text file: assemble it with progstool asm/],
      [{ program: program('counter'), stdin: folder }, /'stdin': .*a-folder is a directory/],
      [{ program: folder }, /launch: .*a-folder is a directory/],
      [{ program: broken }, /Error: cannot load the program: Error:progs\.dat system vars have been modified/],
      // Each word takes its blank: one more than 1,023 characters in all does not fit (1,023 do, below).
      [{ program: program('counter'), args: ['a'.repeat(1000), 'b'.repeat(22)] }, /^Error: launch: the arguments do not fit in 1023 characters$/],
    ]) await assert.rejects(dc.launchRequest(args), message, JSON.stringify(args));
    const exited = dc.waitForEvent('exited', 5000);
    await dc.launchRequest({ program: program('counter'), args: ['a'.repeat(1000), 'b'.repeat(21)] });
    await dc.configurationDoneRequest();
    assert.strictEqual((await exited).body.exitCode, 0);
    assert.match(dc.output.stdout, /total 6\n$/);
  }));

  it('evaluates texts and untyped words, and refuses a frameId that is not a number', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'after-show' }], 'breakpoint');
    const frame = await topFrame(dc);
    assert.strictEqual(await evaluate(dc, '"hi"'), '"hi"');
    const word = await dc.evaluateRequest({ expression: '#50', frameId: frame.id });  // home's second word, 2.0, under no definition
    assert.strictEqual(word.body.result, '2 (0x40000000)');
    await assert.rejects(dc.evaluateRequest({ expression: 'i', frameId: 'one' }), /evaluate: 'frameId' must be an integer/);
    const globals = (await dc.scopesRequest({ frameId: frame.id })).body.scopes.find((s) => s.name === 'Globals');
    // In Globals, health is the field's own global, not an entity's field to set.
    await assert.rejects(dc.setVariableRequest({ variablesReference: globals.variablesReference, name: 'health', value: '1' }),
      /setVariable: only float, vector and entity values can be set; this is a field/);
    await assert.rejects(dc.setVariableRequest({ variablesReference: globals.variablesReference, name: 'twice', value: '1' }),
      /setVariable: no variable 'twice' here/);
    await assert.rejects(dc.setVariableRequest({ variablesReference: globals.variablesReference, name: 'home', value: '5' }),
      /expected a vector 'X Y Z', found '5'/);
    const set = async (name, value) => (await dc.setVariableRequest({ variablesReference: globals.variablesReference, name, value })).body.value;
    assert.deepStrictEqual([await set('home', "'4 5 6'"), await set('home', ' 7 8 9 '), await set('thing', '0'), await set('thing', 'entity 1')],
      ["'4 5 6'", "'7 8 9'", 'entity 0', 'entity 1']);
    for (const value of ['-1', 'entity x', '', '1.5']) {
      await assert.rejects(dc.setVariableRequest({ variablesReference: globals.variablesReference, name: 'thing', value }),
        new RegExp(`expected an entity number from 0 to \\d+, found '${value}'`), value);
    }
    // The last record of the pool can be named, the one past it not.
    const last = Number(/from 0 to (\d+)/.exec((await dc.setVariableRequest({ variablesReference: globals.variablesReference,
      name: 'thing', value: 'x' }).catch((e) => e)).message)[1]);
    assert.strictEqual(await set('thing', String(last)), `entity ${last}`);
    await assert.rejects(set('thing', String(last + 1)), /expected an entity number/);
  }));

  it('answers after more than 16 MiB of output events', () => withClient(async (dc) => {
    const exited = dc.waitForEvent('exited', 60000);
    await Promise.all([dc.configurationSequence(), dc.launch({ program: program('loud') })]);
    assert.strictEqual((await exited).body.exitCode, 0);
    assert.strictEqual(dc.output.stdout.length, 17800000);
    assert.strictEqual((await within(dc.threadsRequest(), 2000, 'threads after the output')).body.threads.length, 1);
  }));

  it('answers more than 1,024 requests sent at once, and on disconnect sends every one and exits at once', async () => {
    const a = rawAdapter();
    let text = a.frame(1, 'initialize', { adapterID: 'progs' });
    for (let seq = 2; seq <= 1500; seq++) text += a.frame(seq, 'threads');
    text += a.frame(1501, 'disconnect');
    a.send(text);
    const status = await within(a.exited, 5000, 'the exit after disconnect');
    const answered = a.messages.filter((m) => m.type === 'response').map((m) => m.request_seq);
    assert.strictEqual(status, 0);
    assert.deepStrictEqual(a.messages.map((m) => m.seq), Array.from({ length: a.messages.length }, (_, i) => i + 1));
    assert.deepStrictEqual(answered, Array.from({ length: 1501 }, (_, i) => i + 1));
  });

  // A program blocked in a write to a FIFO that nobody reads, its own output
  // pipes hung up: the adapter idles while it is stopped, and a pause, a
  // disconnect or the end of the adapter's input is served at once.
  for (const ending of ['disconnect', 'end of input']) {
    it(`serves a pause and the ${ending} while the program waits in a write`, () => withClient(async (dc) => {
      const fifo = path.join(work, 'writer.fifo');
      fs.rmSync(fifo, { force: true });
      childProcess.execFileSync('mkfifo', [fifo]);
      const reader = fs.openSync(fifo, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);  // opens, never reads
      try {
        await launchTo(dc, 'writer', [{ mark: 'closed' }], 'breakpoint', { cwd: work });
        const pid = dc._adapterProcess.pid;
        const before = cpuTicks(pid);
        await new Promise((r) => setTimeout(r, 500));
        const used = cpuTicks(pid) - before;
        assert.ok(used < 20, `the stopped adapter used ${used} ticks of 50 with the program's output closed`);
        await dc.setBreakpointsRequest({ source: { path: source('writer') }, breakpoints: [] });
        await dc.continueRequest({ threadId: 1 });
        await new Promise((r) => setTimeout(r, 300));  // the pipe fills: the write waits
        const stopped = dc.waitForEvent('stopped', 2000);
        await within(dc.pauseRequest({ threadId: 1 }), 2000, 'the pause response');
        assert.strictEqual((await stopped).body.reason, 'pause');
        assert.strictEqual((await topFrame(dc)).line, line('writer', 'write'));
        assert.ok(Number(await evaluate(dc, 'writes')) > 10);
        await dc.continueRequest({ threadId: 1 });
        await new Promise((r) => setTimeout(r, 100));
        const child = dc._adapterProcess;
        const gone = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
        if (ending === 'disconnect') await within(dc.disconnectRequest({}), 2000, 'the disconnect response');
        else child.stdin.end();
        assert.strictEqual(await within(gone, 3000, 'the adapter\'s exit'), 0);
      } finally {
        fs.closeSync(reader);
      }
    }));
  }

  it('restarts on a rebuilt program: breakpoints placed again, the new code run', () => withClient(async (dc) => {
    // calc prints twice 3, wrongly (+ 1) before the fix; the fix takes a line out.
    const text = (fixed) => ['; calc.pasm', '.builtin print 8', '.builtin ftos 9', '',
      '.function twice(float n)', '    .local float r',
      fixed ? '    MUL_F    n, 2, r' : '    ADD_F    n, n, r', ...(fixed ? [] : ['    ADD_F    r, 1, r']), '    RETURN   r', '.end', '',
      '.function main', '    STORE_F  3, PARM0', '    CALL1    twice', '    STORE_F  RETURN, PARM0', '    CALL1    ftos',
      '    STORE_S  RETURN, PARM0', '    STORE_S  "\\n", PARM1', '    CALL2    print', '    DONE', '.end', ''].join('\n');
    const build = (fixed) => {
      fs.writeFileSync(path.join(work, 'calc.pasm'), text(fixed));
      childProcess.execFileSync(PROGSTOOL, ['asm', 'calc.pasm', '-o', 'calc.dat'], { cwd: work });
    };
    build(false);
    const calc = path.join(work, 'calc.pasm');
    let lineIds = [];
    let atId;  // by statement number: main's STORE_F RETURN (line 15), not reached before the rebuild
    const first = dc.waitForEvent('stopped');
    await Promise.all([
      dc.waitForEvent('initialized').then(async () => {
        await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'twice' }] });
        lineIds = (await dc.setBreakpointsRequest({ source: { path: calc }, breakpoints: [{ line: 8 }, { line: 20 }] }))
          .body.breakpoints.map((b) => b.id);
        atId = (await dc.customRequest('setInstructionBreakpoints', { breakpoints: [{ instructionReference: '@6' }] }))
          .body.breakpoints[0].id;
        return dc.configurationDoneRequest();
      }),
      dc.launch({ program: path.join(work, 'calc.dat') }),
    ]);
    await first;
    assert.strictEqual((await topFrame(dc)).line, 7);  // twice, ADD_F n, n, r
    // Restart without a rebuild: the same program, the same first stop.
    let stopped = dc.waitForEvent('stopped');
    await dc.restartRequest({});
    await stopped;
    assert.strictEqual((await topFrame(dc)).line, 7);
    assert.doesNotMatch(dc.output.console, /has changed/);
    stopped = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    await stopped;
    assert.strictEqual((await topFrame(dc)).line, 8);  // the + 1
    // Fixed, rebuilt, restarted from this stop.
    build(true);
    const changes = [];
    dc.on('breakpoint', (e) => changes.push(e.body.breakpoint));
    stopped = dc.waitForEvent('stopped');
    await dc.restartRequest({});
    await stopped;
    assert.match(dc.output.console, /`.*calc\.dat' has changed; re-reading\./);
    const frame = await topFrame(dc);
    assert.strictEqual(frame.line, 7);  // twice again: MUL_F n, 2, r
    assert.strictEqual(await evaluate(dc, 'n'), '3');
    // Line 8 has code again (RETURN r); line 20 (DONE) lies past the end now: not verified.
    const byLine = lineIds.map((id) => changes.find((b) => b.id === id));
    assert.deepStrictEqual(byLine.map((b) => b.verified), [true, false]);
    assert.match(byLine[1].message, /no code at or after line 20/);
    // A statement number means nothing in a program of other statements: that breakpoint is off, saying so.
    assert.deepStrictEqual(changes.filter((b) => b.id === atId).map((b) => [b.verified, b.message]),
      [[false, 'disabled: the rebuilt program has other statements']]);
    // The console names each breakpoint it could not place again by where the client set it.
    assert.ok(dc.output.console.includes(`Breakpoint ${lineIds[1]} (${calc}:20) pending: no code at or after line 20 in ${calc}.\n` +
      `Breakpoint ${atId} (@6) disabled: the program has 11 statements now, not 12.\n`), dc.output.console);
    stopped = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    await stopped;
    assert.strictEqual((await topFrame(dc)).line, 8);
    const exited = dc.waitForEvent('exited');
    await dc.setBreakpointsRequest({ source: { path: calc }, breakpoints: [] });
    await dc.continueRequest({ threadId: 1 });
    assert.strictEqual((await exited).body.exitCode, 0);
    assert.strictEqual(dc.output.stdout, '6\n');
    // Once more, unchanged since: the rebuilt program runs again.
    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    const again = dc.waitForEvent('exited');
    await dc.restartRequest({});
    await again;
    assert.strictEqual(dc.output.stdout, '6\n6\n');
  }));

  it('restarts the program as loaded when its file was replaced by one the loader refuses', () => withClient(async (dc) => {
    const again = path.join(work, 'again.dat');
    for (const ext of ['.dat', '.lno']) fs.copyFileSync(path.join(work, 'counter' + ext), path.join(work, 'again' + ext));
    await launchTo(dc, 'counter', [{ mark: 'show-first' }], 'breakpoint', { program: again });
    fs.writeFileSync(again, Buffer.from([6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8]));
    const stopped = dc.waitForEvent('stopped');
    await dc.restartRequest({});
    await stopped;
    assert.match(dc.output.console, /^`.*again\.dat' has changed, but is not read again: .*; the program as loaded before runs\.\n$/);
    assert.strictEqual((await topFrame(dc)).line, line('counter', 'show-first'));
    assert.strictEqual(await runToEnd(dc), 0);
    assert.strictEqual(dc.output.stdout, '1\n2\n3\ntotal 6\n');
  }));

  it('stops when a data breakpoint on a global or a field is written', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'loop-add' }], 'breakpoint');
    const frame = await topFrame(dc);
    const scopes = (await dc.scopesRequest({ frameId: frame.id })).body.scopes;
    const ref = (name) => scopes.find((s) => s.name === name).variablesReference;
    const info = (await dc.dataBreakpointInfoRequest({ variablesReference: ref('Globals'), name: 'total' })).body;
    assert.strictEqual(info.dataId, 'total');
    assert.deepStrictEqual(info.accessTypes, ['write']);
    const local = (await dc.dataBreakpointInfoRequest({ variablesReference: ref('Locals'), name: 'i' })).body;
    assert.strictEqual(local.dataId, null);
    assert.match(local.description, /only globals and entity fields/);
    const entities = await dc.variablesRequest({ variablesReference: ref('Entities') });
    const thing = entities.body.variables.find((v) => v.name === 'entity 1');
    const field = (await dc.dataBreakpointInfoRequest({ variablesReference: thing.variablesReference, name: 'health' })).body;
    assert.strictEqual(field.dataId, '1.health');
    for (const [breakpoints, message] of [
      [undefined, "setDataBreakpoints: 'breakpoints' must be given"], [[5], 'setDataBreakpoints: each breakpoint must be an object'],
      [[{}], "setDataBreakpoints: 'dataId' must be given"], [[{ dataId: 5 }], "setDataBreakpoints: 'dataId' must be a string"],
    ]) await assert.rejects(dc.setDataBreakpointsRequest({ breakpoints }), (e) => e.message === message, message);
    const set = await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.dataId }, { dataId: 'nosuch' }] });
    assert.deepStrictEqual(set.body.breakpoints.map((b) => b.verified), [true, false]);
    const hit = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    const stop = (await hit).body;
    assert.strictEqual(stop.reason, 'data breakpoint');
    assert.deepStrictEqual(stop.hitBreakpointIds, [set.body.breakpoints[0].id]);
    assert.strictEqual(stop.description, 'total: 0 -> 1');
    assert.strictEqual((await topFrame(dc)).line, line('counter', 'loop-test'));
    // setExpression writes what it names; the next write is seen against it.
    const written = await dc.customRequest('setExpression', { expression: 'total', value: '10', frameId: (await topFrame(dc)).id });
    assert.strictEqual(written.body.value, '10');
    await assert.rejects(dc.customRequest('setExpression', { expression: 'total + 1', value: '2' }), /not a stored value/);
    // The line breakpoint stays beside the data breakpoints: the next pass stops there first.
    const line2 = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    assert.strictEqual((await line2).body.reason, 'breakpoint');
    const again = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    assert.strictEqual((await again).body.description, 'total: 10 -> 12');
  }));

  it('disassembles around a frame and stops at an instruction breakpoint', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [{ mark: 'show-first' }], 'breakpoint');
    const frame = await topFrame(dc);
    const at = Number(frame.instructionPointerReference.slice(1));
    const listing = (await dc.disassembleRequest({ memoryReference: frame.instructionPointerReference, instructionOffset: -2,
      instructionCount: 4 })).body.instructions;
    assert.deepStrictEqual(listing.map((i) => i.address), [at - 2, at - 1, at, at + 1].map((s) => '@' + s));
    assert.strictEqual(listing[2].symbol, 'show');  // the function's first statement
    assert.match(listing[2].instruction, /^MUL_F/);
    assert.strictEqual(listing[2].line, line('counter', 'show-first'));
    assert.strictEqual(listing[2].location.path, source('counter'));
    const edge = (await dc.disassembleRequest({ memoryReference: '@0', instructionOffset: -1, instructionCount: 2 })).body.instructions;
    assert.deepStrictEqual(edge.map((i) => i.presentationHint), ['invalid', undefined]);
    // A breakpoint at the statement after the frame's, then a step by statement.
    await dc.setBreakpointsRequest({ source: { path: source('counter') }, breakpoints: [] });
    const set = await dc.customRequest('setInstructionBreakpoints', { breakpoints: [{ instructionReference: '@' + at, offset: 1 },
      { instructionReference: '@999999' }] });
    assert.deepStrictEqual(set.body.breakpoints.map((b) => [b.verified, b.instructionReference]), [[true, '@' + (at + 1)], [false, undefined]]);
    let stopped = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    assert.strictEqual((await stopped).body.reason, 'instruction breakpoint');
    assert.strictEqual((await topFrame(dc)).instructionPointerReference, '@' + (at + 1));
    stopped = dc.waitForEvent('stopped');
    await dc.nextRequest({ threadId: 1, granularity: 'instruction' });
    await stopped;
    assert.strictEqual((await topFrame(dc)).instructionPointerReference, '@' + (at + 2));
  }));

  it('lists its sources, and serves one the client cannot open', () => withClient(async (dc) => {
    // The program in a folder of its own, its source left behind.
    const alone = fs.mkdtempSync(path.join(work, 'alone-'));
    for (const ext of ['.dat', '.lno']) fs.copyFileSync(path.join(work, 'counter' + ext), path.join(alone, 'counter' + ext));
    await launchTo(dc, 'counter', [], 'entry', { program: path.join(alone, 'counter.dat'), stopOnEntry: true });
    const sources = (await dc.customRequest('loadedSources', {})).body.sources;
    assert.strictEqual(sources.length, 1);
    assert.strictEqual(sources[0].name, 'counter.pasm');
    assert.strictEqual(sources[0].path, undefined);
    assert.deepStrictEqual([sources[0].presentationHint, sources[0].origin],
      ['deemphasize', "the program's statements: the source file is not found"]);
    // A frame without its source names its statement instead.
    const frame = await topFrame(dc);
    assert.match(frame.name, /^main \(\)  @\d+  CALL0 +spawn/);
    assert.deepStrictEqual([frame.source, frame.presentationHint], [undefined, 'subtle']);
    const content = (await dc.sourceRequest({ sourceReference: sources[0].sourceReference })).body.content.split('\n');
    assert.match(content[line('counter', 'show-first') - 1], /^@\d+  MUL_F/);
    assert.match(content[line('counter', 'main-first') - 1], /CALL0/);
    await assert.rejects(dc.sourceRequest({ sourceReference: 99 }), /no sourceReference 99/);
  }));

  it('lists a source it finds by its path', () => withClient(async (dc) => {
    await launchTo(dc, 'counter', [], 'entry', { stopOnEntry: true });
    const sources = (await dc.customRequest('loadedSources', {})).body.sources;
    assert.deepStrictEqual(sources, [{ name: 'counter.pasm', path: source('counter') }]);
  }));

  it('shows the text a function returns after a step out, and at no other stop', () => withClient(async (dc) => {
    await launchTo(dc, 'texts', [{ mark: 'call-label' }], 'breakpoint');
    const step = async (request) => {
      const stopped = dc.waitForEvent('stopped');
      await request({ threadId: 1 });
      await stopped;
      return scopeVariables(dc, 'Locals');
    };
    await step((a) => dc.stepInRequest(a));
    const locals = await step((a) => dc.stepOutRequest(a));
    assert.deepStrictEqual([locals['(return value)'].value, locals['(return value)'].type], ['"seven"', 'string']);
    // It is the first of the list: a page from the second on leaves it out, and only it.
    const ref = (await dc.scopesRequest({ frameId: (await topFrame(dc)).id })).body.scopes[0].variablesReference;
    assert.deepStrictEqual((await dc.variablesRequest({ variablesReference: ref, start: 1 })).body.variables.map((v) => v.name), ['said']);
    // The next stop, and a step over the call in a run again, are no step out.
    assert.deepStrictEqual(Object.keys(await step((a) => dc.nextRequest(a))), ['said']);
    await step(() => dc.restartRequest({}));
    assert.deepStrictEqual(Object.keys(await step((a) => dc.nextRequest(a))), ['said']);
  }));
});
