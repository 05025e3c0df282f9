// What the server hands to a module of endpoints. Each screen family keeps its endpoints in a
// module of its own (routes/<family>.ts, exporting a function of this context that returns a
// RouteSet), listed once in server.ts, so that screens built side by side never edit one table.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: Json };

export interface SessionEntry {
  session: JsonObject;
  [key: string]: Json;
}

export type Handler = (req: Request, url: URL, body: Json) => Response | Promise<Response>;

export interface RouteContext {
  // The session entries of the current model (replaced by /__control/state and reset).
  sessions(): SessionEntry[];
  selected(): string | null;
  findSession(id: unknown): SessionEntry | undefined;
  // Pushes the state of the selected session to every /ws socket.
  pushState(): void;
  ok(result?: Json): Response;
  fail(status: number, error: string): Response;
  isObject(v: unknown): v is JsonObject;
}

export interface RouteSet {
  get?: Record<string, Handler>;
  post?: Record<string, Handler>;
  // Called by /__control/reset, so that a module's own state starts afresh too.
  reset?: () => void;
  // Extra control routes ("POST /git/init" and the like under /__control), loopback only.
  control?: Record<string, (body: JsonObject) => Response | Promise<Response>>;
}
