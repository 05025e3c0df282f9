// Velquora's own dashboard backend, for the tests and for trying the application out.
//
//   cd tests/backend && ZANTREL_WEB_PORT=7900 node_modules/.bin/bun dashboard/server.ts
//
// Environment: ZANTREL_WEB_PORT (default 7900), ZANTREL_WEB_HOST (default 127.0.0.1) and
// ZANTREL_WEB_TOKEN (when set, /api/*, /ws, /ws/term and the control API need it, as the query
// parameter "token" or as "Authorization: Bearer …"). It starts with the demo model of
// fixtures/demo.ts. With VELQUORA_TEST_PARENT_PID it exits once that process is gone;
// VELQUORA_TEST_IGNORE_SIGTERM=1 makes it ignore the terminate signal.
// No request input ever reaches a shell or the file system.
//
// The application's interface: the /api/ envelope {ok, result, error}; GET /api/broker,
// POST /api/session {session_id} (select), POST /api/messages/send, GET /api/live,
// GET /api/activity, POST /api/proxy/get, POST /api/proxy/save {enabled, port};
// unknown endpoints answer 404 {ok:false, error:"unknown endpoint …"}.
// GET /api/broker answers {alive, url, sessions, active_sessions, peers, current_session}
// computed from the model; the model's "broker" object adds or replaces keys of that answer.
// proxy/save answers {enabled, port, listening}: listening is a real connection attempt to
// 127.0.0.1:port, made only when the proxy is enabled.
// /ws pushes {"type":"state","data":…} on connect and on every change, answers "ping" with "pong".
// /ws/term is a fake terminal: input {"t":"i","d":…} comes back as binary UTF-8 output,
// resizes {"t":"r","c":…,"r":…} are recorded. Nothing is ever run.
// Test helpers under /api/: /api/__echo[/…] answers what it received, /api/__hang never answers.
//
// The control API shapes what the server does; it answers loopback peers only, under the same
// token rule. Bodies and answers are JSON.
//   GET  /__control/health                 {ok:true}
//   POST /__control/reset                  demo model back, faults, refusals and the log cleared
//   GET  /__control/state                  the model
//   POST /__control/state                  body = a model {selected, brokerAlive, broker?, proxy?,
//                                          sessions:[…]}; pushes
//   GET  /__control/dashboard              the state that /ws would push now
//   POST /__control/push                   pushes the state to every /ws socket now
//   POST /__control/push/hold    {hold}    while held, changes push nothing (an answer goes out
//                                          before its push); releasing sends one push if any was held
//   POST /__control/ws/text      {text}    one raw text frame to every /ws socket
//   POST /__control/ws/close     {code?, reason?, which?: "ws"|"term"|"all", abrupt?}  closes sockets
//                                          (abrupt: drops them without a close frame)
//   POST /__control/ws/refuse    {count, status?, path?: "/ws"|"/ws/term"}  refuses next upgrades
//   GET  /__control/sockets                counts of open sockets, upgrades seen and refused
//   POST /__control/fault        {path, method?, delay_ms?, status?, body?, body_base64?,
//                                 content_type?, headers?, hang?, trickle_ms?, times?}  shapes the
//                                 answers of one path; trickle_ms sends the body one byte at a time;
//                                 headers are added to the answer (a redirect's "location")
//   POST /__control/raw          {base64}  a loopback TCP port of its own that answers every request
//                                          with exactly these bytes and then closes: for answers no
//                                          HTTP server would send (cut off mid-body); answers {port}
//   POST /__control/faults/clear           removes every fault
//   GET  /__control/log                    {requests:[…]} every request but the control API's, in order
//   POST /__control/log/clear
//   GET  /__control/term                   the terminal sockets with query, inputs and resizes
//   POST /__control/term/send    {id?, base64?, text?}  one binary (base64) or text frame
//   POST /__control/term/exit    {id?, code?, error?}   sends {"t":"exit",…} and closes
//   POST /__control/print        {text, count?, stream?: "out"|"err"}  prints the text as lines
//                                          of the server's own output (count times, "{i}" numbered)
// A missing terminal id means the most recently opened terminal.
// Screen families add their endpoints (and control routes) in modules under routes/; see
// routes/context.ts.

import type { Server, ServerWebSocket } from "bun";
import { createHash, timingSafeEqual } from "node:crypto";
import { demoModel } from "../fixtures/demo";
import type { RouteContext, RouteSet } from "./routes/context";
// Endpoint modules of the screen families: one import here and one entry in routeModules below.
import { activityRoutes } from "./routes/activity";
import { agentDialogRoutes } from "./routes/agent_dialogs";
import { chatRoutes } from "./routes/chat";
import { changesRoutes } from "./routes/changes";
import filesRoutes from "./routes/files";
import { newTeamRoutes } from "./routes/new_team";
import { panelsRoutes } from "./routes/panels";
import { registriesRoutes } from "./routes/registries";
import { settingsRoutes } from "./routes/settings";
import { setupRoutes } from "./routes/setup";
import { teamRoutes } from "./routes/team";

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
type JsonObject = { [key: string]: Json };

interface SessionEntry {
  session: JsonObject;
  [key: string]: Json;
}

interface Model {
  selected: string | null;
  brokerAlive: boolean;
  broker: JsonObject;
  proxy: JsonObject;
  sessions: SessionEntry[];
}

interface Fault {
  path: string;
  method: string | null;
  delayMs: number;
  status: number | null;
  body: Uint8Array | null;
  contentType: string;
  headers: Record<string, string>;
  hang: boolean;
  trickleMs: number;
  times: number | null;
}

interface LogEntry {
  seq: number;
  at: number;
  method: string;
  path: string;
  rawQuery: string;
  query: [string, string][];
  headers: { authorization: string | null; "content-type": string | null };
  body: Json;
  bodyText: string;
  kind: "http" | "ws" | "term";
}

interface TermData {
  kind: "term";
  id: number;
  query: [string, string][];
  inputs: string[];
  resizes: { c: Json; r: Json }[];
  textFrames: string[];
  open: boolean;
}

interface DashData {
  kind: "ws";
  id: number;
}

type SocketData = TermData | DashData;

const port = Number(process.env.ZANTREL_WEB_PORT || 7900);
const host = process.env.ZANTREL_WEB_HOST || "127.0.0.1";
const token = process.env.ZANTREL_WEB_TOKEN || "";
const logLimit = 5000;

let model: Model = normaliseModel(demoModel() as unknown as JsonObject);
let faults: Fault[] = [];
let pushesHeld = false;
let pushHeld = false;
let requestLog: LogEntry[] = [];
let seq = 0;
let socketSeq = 0;
const refusals = { "/ws": { count: 0, status: 403 }, "/ws/term": { count: 0, status: 403 } };
const counters = { wsUpgrades: 0, termUpgrades: 0, refused: 0 };
const dashSockets = new Set<ServerWebSocket<SocketData>>();
// Listeners of /__control/raw, stopped by a reset.
let rawListeners: { stop(closeActive?: boolean): void }[] = [];
const termSockets = new Map<number, ServerWebSocket<SocketData>>();
const termRecords: TermData[] = [];

// ---------- helpers ----------

function digest(text: string): Buffer {
  return createHash("sha256").update(text).digest();
}

function tokenMatches(req: Request, url: URL): boolean {
  if (!token) return true;
  const header = req.headers.get("authorization") || "";
  const bearer = header.toLowerCase().startsWith("bearer ") ? header.slice(7) : null;
  const expected = digest(token);
  for (const candidate of [url.searchParams.get("token"), bearer]) {
    if (candidate !== null && timingSafeEqual(digest(candidate), expected)) return true;
  }
  return false;
}

function isLoopback(address: string | undefined): boolean {
  if (!address) return false;
  return address === "::1" || address.startsWith("127.") || address.startsWith("::ffff:127.");
}

function json(value: unknown, status = 200): Response {
  return new Response(JSON.stringify(value), {
    status,
    headers: { "content-type": "application/json; charset=utf-8" },
  });
}

function ok(result?: Json): Response {
  return result === undefined ? json({ ok: true }) : json({ ok: true, result });
}

function fail(status: number, error: string): Response {
  return json({ ok: false, error }, status);
}

// A refused upgrade ends the connection, so that the client sees the refusal at once.
function refuse(status: number, error: string): Response {
  const res = fail(status, error);
  res.headers.set("connection", "close");
  return res;
}

function isObject(v: unknown): v is JsonObject {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function normaliseModel(raw: unknown): Model {
  const src = isObject(raw) ? raw : {};
  const sessions: SessionEntry[] = [];
  for (const entry of Array.isArray(src.sessions) ? src.sessions : []) {
    if (isObject(entry) && isObject(entry.session) && typeof entry.session.id === "string") {
      sessions.push(entry as SessionEntry);
    }
  }
  const selected = typeof src.selected === "string" ? src.selected : sessions[0]?.session.id ?? null;
  return {
    selected,
    brokerAlive: src.brokerAlive !== false,
    broker: isObject(src.broker) ? src.broker : {},
    // The port is absent until the person saves one: the application then assumes its default.
    proxy: isObject(src.proxy) ? src.proxy : { enabled: false },
    sessions,
  };
}

function findSession(id: unknown): SessionEntry | undefined {
  return typeof id === "string" ? model.sessions.find((s) => s.session.id === id) : undefined;
}

// Keys of a session entry that the model keeps for its own endpoints, not for the state push.
const privateKeys = new Set(["session", "live", "activity"]);

function dashboardState(): JsonObject {
  const entry = findSession(model.selected);
  const state: JsonObject = {
    sessionId: entry ? entry.session.id : null,
    session: entry ? entry.session : null,
    sessions: model.sessions.map((s) => s.session),
    slots: [], peers: [], messages: [], guardrails: [], fileLocks: [], fileOwnership: [],
    plan: null, knowledge: [], reviews: [], approvals: [], limits: {}, managedSlots: [],
    awaitingHuman: false, brokerAlive: model.brokerAlive, brokerMissing: [],
    qaMode: false, managed: false, humanGate: false, confine: true,
  };
  if (entry) {
    for (const [key, value] of Object.entries(entry)) {
      if (!privateKeys.has(key)) state[key] = value;
    }
  }
  return state;
}

function pushState(): void {
  if (pushesHeld) {
    pushHeld = true;
    return;
  }
  const frame = JSON.stringify({ type: "state", data: dashboardState() });
  for (const ws of dashSockets) ws.sendText(frame);
}

function pairs(params: URLSearchParams): [string, string][] {
  return [...params.entries()];
}

function record(entry: Omit<LogEntry, "seq" | "at">): void {
  requestLog.push({ seq: ++seq, at: Date.now(), ...entry });
  if (requestLog.length > logLimit) requestLog.splice(0, requestLog.length - logLimit);
}

function requestHeaders(req: Request) {
  return { authorization: req.headers.get("authorization"), "content-type": req.headers.get("content-type") };
}

function parseJson(text: string): Json {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// A body sent one byte at a time: the connection is never idle for long, the answer is slow.
function trickle(bytes: Uint8Array, everyMs: number): ReadableStream<Uint8Array> {
  let i = 0;
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      if (i >= bytes.length) {
        controller.close();
        return;
      }
      if (i > 0) await sleep(everyMs);
      controller.enqueue(bytes.slice(i, i + 1));
      i++;
    },
  });
}

function latestTerm(id: unknown): ServerWebSocket<SocketData> | undefined {
  if (typeof id === "number") return termSockets.get(id);
  let last: ServerWebSocket<SocketData> | undefined;
  for (const ws of termSockets.values()) last = ws;
  return last;
}

function brokerStatus(): JsonObject {
  const active = model.sessions.filter((s) => (s.session.status ?? "active") === "active").length;
  let peers = 0;
  for (const s of model.sessions) if (Array.isArray(s.peers)) peers += s.peers.length;
  const status: JsonObject = {
    alive: model.brokerAlive,
    url: "http://127.0.0.1:7899",
    sessions: model.sessions.length,
    active_sessions: active,
    peers,
  };
  if (model.selected !== null) status.current_session = model.selected;
  return { ...status, ...model.broker };
}

// Whether something accepts connections on 127.0.0.1:port, within a second.
async function listening(port: number): Promise<boolean> {
  return new Promise<boolean>((resolve) => {
    let settled = false;
    const settle = (value: boolean) => {
      if (!settled) {
        settled = true;
        resolve(value);
      }
    };
    setTimeout(() => settle(false), 1000);
    Bun.connect({
      hostname: "127.0.0.1",
      port,
      socket: {
        open(socket) { socket.end(); settle(true); },
        data() {},
        error() { settle(false); },
        connectError() { settle(false); },
      },
    }).catch(() => settle(false));
  });
}

function nextMessageId(entry: SessionEntry): number {
  const list = Array.isArray(entry.messages) ? entry.messages : [];
  let max = 0;
  for (const m of list) if (isObject(m) && typeof m.id === "number" && m.id > max) max = m.id;
  return max + 1;
}

// ---------- the application's endpoints ----------

type Handler = (req: Request, url: URL, body: Json) => Response | Promise<Response>;

const getRoutes: Record<string, Handler> = {
  "/api/broker": () => ok(brokerStatus()),
  "/api/live": (_req, url) => {
    const entry = findSession(url.searchParams.get("session_id"));
    if (!entry) return fail(404, "unknown session");
    return ok(isObject(entry.live) ? entry.live : {});
  },
  "/api/activity": (_req, url) => {
    const entry = findSession(url.searchParams.get("session_id"));
    if (!entry) return fail(404, "unknown session");
    const after = Number(url.searchParams.get("after_id") || 0);
    const limit = Math.max(0, Number(url.searchParams.get("limit") || 600));
    const all = Array.isArray(entry.activity) ? entry.activity : [];
    const newer = all.filter((e) => !isObject(e) || typeof e.id !== "number" || e.id > after);
    return ok(newer.slice(Math.max(0, newer.length - limit)));
  },
};

const postRoutes: Record<string, Handler> = {
  "/api/session": (_req, _url, body) => {
    const id = isObject(body) ? body.session_id : undefined;
    if (typeof id !== "string" || !id) return fail(400, "session_id is required");
    if (!findSession(id)) return fail(404, `unknown session ${id}`);
    model.selected = id;
    pushState();
    return ok();
  },
  "/api/messages/send": (_req, _url, body) => {
    if (!isObject(body)) return fail(400, "a JSON object body is required");
    const entry = findSession(body.session_id);
    if (!entry) return fail(404, `unknown session ${String(body.session_id)}`);
    const text = typeof body.text === "string" ? body.text.trim() : "";
    if (!text) return fail(400, "text is required");
    const toAll = body.slot_id === "all" || body.slot_id === undefined || body.slot_id === null;
    const slots = Array.isArray(entry.slots) ? entry.slots : [];
    const slot = toAll ? undefined : slots.find((s) => isObject(s) && s.id === body.slot_id);
    if (!toAll && !slot) return fail(404, `unknown slot ${String(body.slot_id)}`);
    const message: JsonObject = {
      id: nextMessageId(entry),
      msg_type: "chat",
      from_id: "human",
      to_id: toAll ? "all" : (isObject(slot) && typeof slot.peer_id === "string" ? slot.peer_id : `slot-${String(body.slot_id)}`),
      from_slot_id: null,
      to_slot_id: toAll ? null : (body.slot_id as number),
      text,
      interrupt: body.interrupt === true,
      sent_at: new Date().toISOString(),
    };
    entry.messages = [...(Array.isArray(entry.messages) ? entry.messages : []), message];
    entry.session.last_active_at = Date.now();
    if (model.selected === entry.session.id) pushState();
    return ok({ id: message.id as number });
  },
  "/api/proxy/get": () => ok(model.proxy),
  "/api/proxy/save": async (_req, _url, body) => {
    if (!isObject(body)) return fail(400, "a JSON object body is required");
    if (typeof body.enabled !== "boolean") return fail(400, "enabled must be true or false");
    const p = body.port;
    if (typeof p !== "number" || !Number.isInteger(p) || p < 1 || p > 65535) {
      return fail(400, "port must be a whole number from 1 to 65535");
    }
    model.proxy = { enabled: body.enabled, port: p };
    const answer: JsonObject = { enabled: body.enabled, port: p };
    if (body.enabled) answer.listening = await listening(p);
    return ok(answer);
  },
};

const routeContext: RouteContext = {
  sessions: () => model.sessions,
  selected: () => model.selected,
  findSession,
  pushState,
  ok,
  fail,
  isObject,
};

const routeModules: ((ctx: RouteContext) => RouteSet)[] = [
  activityRoutes,
  agentDialogRoutes,
  chatRoutes,
  changesRoutes,
  filesRoutes,
  newTeamRoutes,
  panelsRoutes,
  registriesRoutes,
  settingsRoutes,
  setupRoutes,
  teamRoutes,
];

const routeSets = routeModules.map((m) => m(routeContext));
for (const set of routeSets) {
  Object.assign(getRoutes, set.get ?? {});
  Object.assign(postRoutes, set.post ?? {});
}

async function answerApi(req: Request, url: URL): Promise<Response> {
  const bytes = new Uint8Array(await req.arrayBuffer());
  const bodyText = new TextDecoder().decode(bytes);
  const body = parseJson(bodyText);
  record({
    kind: "http", method: req.method, path: url.pathname, rawQuery: url.search.replace(/^\?/, ""),
    query: pairs(url.searchParams), headers: requestHeaders(req), body, bodyText,
  });
  if (!tokenMatches(req, url)) return fail(401, "unauthorized");

  const fault = faults.find((f) => f.path === url.pathname && (f.method === null || f.method === req.method));
  if (fault) {
    if (fault.times !== null && --fault.times <= 0) faults = faults.filter((f) => f !== fault);
    if (fault.hang) return new Promise<Response>(() => {});
    if (fault.delayMs > 0) await sleep(fault.delayMs);
    if (fault.status !== null && fault.trickleMs > 0) {
      return new Response(trickle(fault.body ?? new Uint8Array(), fault.trickleMs), {
        status: fault.status,
        headers: { ...fault.headers, "content-type": fault.contentType, "content-length": String(fault.body?.length ?? 0) },
      });
    }
    if (fault.status !== null) {
      return new Response(fault.body ?? new Uint8Array(), {
        status: fault.status,
        headers: { ...fault.headers, "content-type": fault.contentType },
      });
    }
  }

  if (url.pathname === "/api/__hang") return new Promise<Response>(() => {});
  if (url.pathname === "/api/__echo" || url.pathname.startsWith("/api/__echo/")) {
    const queryMap: Record<string, string[]> = {};
    for (const [k, v] of url.searchParams.entries()) (queryMap[k] ??= []).push(v);
    return ok({
      method: req.method, path: url.pathname, rawQuery: url.search.replace(/^\?/, ""),
      query: pairs(url.searchParams), queryMap, headers: requestHeaders(req), body, bodyText,
    } as unknown as Json);
  }

  const routes = req.method === "GET" ? getRoutes : req.method === "POST" ? postRoutes : {};
  const handler = routes[url.pathname];
  if (!handler) return fail(404, `unknown endpoint ${req.method} ${url.pathname}`);
  if (req.method === "POST" && bytes.length > 0 && body === null && bodyText.trim() !== "null") {
    return fail(400, "the body is not JSON");
  }
  return handler(req, url, body);
}

// ---------- the control API ----------

function decodeBase64(text: unknown): Uint8Array | null {
  return typeof text === "string" ? new Uint8Array(Buffer.from(text, "base64")) : null;
}

async function answerControl(req: Request, url: URL, server: Server): Promise<Response> {
  if (!isLoopback(server.requestIP(req)?.address)) return fail(403, "the control API answers loopback only");
  if (!tokenMatches(req, url)) return fail(401, "unauthorized");
  const body = parseJson(await req.text());
  const b: JsonObject = isObject(body) ? body : {};
  const route = `${req.method} ${url.pathname.slice("/__control".length)}`;

  switch (route) {
    case "GET /health":
      return ok();
    case "POST /raw": {
      const bytes = decodeBase64(b.base64) ?? new Uint8Array();
      const answered = new WeakSet<object>();
      const listener = Bun.listen({
        hostname: "127.0.0.1",
        port: 0,
        socket: {
          data(socket) {
            if (answered.has(socket)) return;
            answered.add(socket);
            socket.write(bytes);
            setTimeout(() => socket.end(), 20);
          },
        },
      });
      rawListeners.push(listener);
      return ok({ port: listener.port });
    }
    case "POST /reset":
      for (const l of rawListeners) l.stop(true);
      rawListeners = [];
      model = normaliseModel(demoModel() as unknown as JsonObject);
      faults = [];
      pushesHeld = false;
      pushHeld = false;
      requestLog = [];
      refusals["/ws"].count = 0;
      refusals["/ws/term"].count = 0;
      for (const set of routeSets) set.reset?.();
      pushState();
      return ok();
    case "GET /state":
      return ok(model as unknown as Json);
    case "POST /state":
      if (!isObject(body)) return fail(400, "the model must be a JSON object");
      model = normaliseModel(body);
      pushState();
      return ok({ sessions: model.sessions.length, selected: model.selected });
    case "GET /dashboard":
      return ok(dashboardState());
    case "POST /push":
      pushState();
      return ok({ sockets: dashSockets.size });
    case "POST /push/hold": {
      pushesHeld = b.hold === true;
      const held = pushHeld;
      if (!pushesHeld && pushHeld) {
        pushHeld = false;
        pushState();
      }
      return ok({ held });
    }
    case "POST /ws/text": {
      if (typeof b.text !== "string") return fail(400, "text is required");
      for (const ws of dashSockets) ws.sendText(b.text);
      return ok({ sockets: dashSockets.size });
    }
    case "POST /ws/close": {
      const code = typeof b.code === "number" ? b.code : 1001;
      const reason = typeof b.reason === "string" ? b.reason : "closed by the test";
      const which = typeof b.which === "string" ? b.which : "ws";
      let closed = 0;
      // abrupt: the connection is dropped without a close frame.
      const end = (ws: ServerWebSocket<SocketData>) => (b.abrupt === true ? ws.terminate() : ws.close(code, reason));
      if (which === "ws" || which === "all") for (const ws of [...dashSockets]) { end(ws); closed++; }
      if (which === "term" || which === "all") for (const ws of [...termSockets.values()]) { end(ws); closed++; }
      return ok({ closed });
    }
    case "POST /ws/refuse": {
      const count = typeof b.count === "number" ? Math.max(0, Math.floor(b.count)) : 1;
      const status = typeof b.status === "number" ? b.status : 403;
      const paths = b.path === "/ws" || b.path === "/ws/term" ? [b.path] : ["/ws", "/ws/term"] as const;
      for (const p of paths) refusals[p as "/ws" | "/ws/term"] = { count, status };
      return ok();
    }
    case "GET /sockets":
      return ok({ ws: dashSockets.size, term: termSockets.size, ...counters });
    case "POST /fault": {
      if (typeof b.path !== "string" || !b.path.startsWith("/api/")) return fail(400, "path must start with /api/");
      const fault: Fault = {
        path: b.path,
        method: typeof b.method === "string" ? b.method.toUpperCase() : null,
        delayMs: typeof b.delay_ms === "number" ? b.delay_ms : 0,
        status: typeof b.status === "number" ? b.status : null,
        body: decodeBase64(b.body_base64) ?? (typeof b.body === "string" ? new TextEncoder().encode(b.body) : null),
        contentType: typeof b.content_type === "string" ? b.content_type : "application/json",
        headers: Object.fromEntries(Object.entries(isObject(b.headers) ? b.headers : {})
          .filter((e): e is [string, string] => typeof e[1] === "string")),
        hang: b.hang === true,
        trickleMs: typeof b.trickle_ms === "number" ? b.trickle_ms : 0,
        times: typeof b.times === "number" ? b.times : null,
      };
      faults = [fault, ...faults.filter((f) => !(f.path === fault.path && f.method === fault.method))];
      return ok();
    }
    case "POST /faults/clear":
      faults = [];
      return ok();
    case "GET /log":
      return ok({ requests: requestLog as unknown as Json });
    case "POST /log/clear":
      requestLog = [];
      return ok();
    case "GET /term":
      return ok(termRecords as unknown as Json);
    case "POST /term/send": {
      const ws = latestTerm(b.id);
      if (!ws) return fail(404, "no open terminal");
      const bytes = decodeBase64(b.base64);
      if (bytes) ws.sendBinary(bytes);
      else if (typeof b.text === "string") ws.sendText(b.text);
      else return fail(400, "base64 or text is required");
      return ok();
    }
    case "POST /print": {
      if (typeof b.text !== "string") return fail(400, "text is required");
      const count = typeof b.count === "number" ? Math.max(0, Math.min(100000, Math.floor(b.count))) : 1;
      const lines: string[] = [];
      for (let i = 1; i <= count; i++) lines.push(b.text.replaceAll("{i}", String(i)));
      const out = lines.length ? lines.join("\n") + "\n" : "";
      if (b.stream === "err") process.stderr.write(out);
      else process.stdout.write(out);
      return ok({ lines: count });
    }
    case "POST /term/exit": {
      const ws = latestTerm(b.id);
      if (!ws) return fail(404, "no open terminal");
      const exit: JsonObject = { t: "exit", code: b.code ?? 0 };
      if (typeof b.error === "string") exit.error = b.error;
      ws.sendText(JSON.stringify(exit));
      ws.close(1000, "exit");
      return ok();
    }
  }
  for (const set of routeSets) {
    const extra = set.control?.[route];
    if (extra) return extra(b);
  }
  return fail(404, `unknown control route ${route}`);
}

// ---------- sockets ----------

function upgrade(req: Request, url: URL, server: Server): Response | undefined {
  const path = url.pathname as "/ws" | "/ws/term";
  const isTerm = path === "/ws/term";
  record({
    kind: isTerm ? "term" : "ws", method: req.method, path, rawQuery: url.search.replace(/^\?/, ""),
    query: pairs(url.searchParams), headers: requestHeaders(req), body: null, bodyText: "",
  });
  if (isTerm) counters.termUpgrades++;
  else counters.wsUpgrades++;
  const refusal = refusals[path];
  if (refusal.count > 0) {
    refusal.count--;
    counters.refused++;
    return refuse(refusal.status, "upgrade refused by the test");
  }
  if (!tokenMatches(req, url)) return refuse(401, "unauthorized");
  const data: SocketData = isTerm
    ? { kind: "term", id: ++socketSeq, query: pairs(url.searchParams), inputs: [], resizes: [], textFrames: [], open: true }
    : { kind: "ws", id: ++socketSeq };
  if (server.upgrade(req, { data })) return undefined;
  return refuse(400, "a WebSocket upgrade was expected");
}

const server = Bun.serve<SocketData, never>({
  port,
  hostname: host,
  // Hanging answers are a feature of this server: never let Bun cut an idle request.
  idleTimeout: 0,
  async fetch(req, srv) {
    const url = new URL(req.url);
    if (url.pathname === "/ws" || url.pathname === "/ws/term") return upgrade(req, url, srv);
    if (url.pathname.startsWith("/__control/")) return answerControl(req, url, srv);
    if (url.pathname.startsWith("/api/")) return answerApi(req, url);
    // Logged too: a test asks whether anything at all reached the server.
    record({
      kind: "http", method: req.method, path: url.pathname, rawQuery: url.search.replace(/^\?/, ""),
      query: pairs(url.searchParams), headers: requestHeaders(req), body: null, bodyText: "",
    });
    return new Response("Velquora test backend: the API lives under /api/.\n", { status: 404 });
  },
  websocket: {
    open(ws) {
      if (ws.data.kind === "ws") {
        dashSockets.add(ws);
        ws.sendText(JSON.stringify({ type: "state", data: dashboardState() }));
      } else {
        termSockets.set(ws.data.id, ws);
        termRecords.push(ws.data);
        if (termRecords.length > 200) termRecords.shift();
        ws.sendBinary(new TextEncoder().encode("velquora test terminal\r\n$ "));
      }
    },
    message(ws, message) {
      if (ws.data.kind === "ws") {
        if (message === "ping") ws.sendText("pong");
        return;
      }
      const term = ws.data;
      if (typeof message !== "string") return;
      const parsed = parseJson(message);
      if (!isObject(parsed)) {
        term.textFrames.push(message);
        return;
      }
      if (parsed.t === "i" && typeof parsed.d === "string") {
        term.inputs.push(parsed.d);
        // An echoing line discipline: what was typed comes back as output.
        ws.sendBinary(new TextEncoder().encode(parsed.d.replace(/\r/g, "\r\n")));
      } else if (parsed.t === "r") {
        term.resizes.push({ c: parsed.c ?? null, r: parsed.r ?? null });
      } else {
        term.textFrames.push(message);
      }
    },
    close(ws) {
      if (ws.data.kind === "ws") dashSockets.delete(ws);
      else {
        ws.data.open = false;
        termSockets.delete(ws.data.id);
      }
    },
  },
});

console.log(`velquora test backend on http://${server.hostname}:${server.port}${token ? " (token required)" : ""}`);

// A test that crashes cannot stop its server: the server then notices that its parent is gone.
const parent = Number(process.env.VELQUORA_TEST_PARENT_PID || 0);
if (parent > 0) {
  setInterval(() => {
    try {
      process.kill(parent, 0);
    } catch {
      server.stop(true);
      process.exit(0);
    }
  }, 1000);
}

// VELQUORA_TEST_IGNORE_SIGTERM=1 plays a server that hangs on shutdown, so that the supervisor
// has to kill it; the line it prints shows that the terminate signal did arrive first.
const ignoreTerm = process.env.VELQUORA_TEST_IGNORE_SIGTERM === "1";
for (const signal of ["SIGTERM", "SIGINT"] as const) {
  process.on(signal, () => {
    if (signal === "SIGTERM" && ignoreTerm) {
      console.log("ignoring SIGTERM");
      return;
    }
    server.stop(true);
    process.exit(0);
  });
}
