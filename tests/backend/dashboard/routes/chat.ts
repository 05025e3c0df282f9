// The chat tab's control routes: append messages or set live activity of a session (the
// selected one by default) and push the state at once, as the real backend does when an agent
// writes or starts working. The chat's own endpoints (messages/send, live) are the server's.
import type { Json, JsonObject, RouteContext, RouteSet, SessionEntry } from "./context";

export function chatRoutes(ctx: RouteContext): RouteSet {
  const entryOf = (b: JsonObject): SessionEntry | undefined => ctx.findSession(b.session_id ?? ctx.selected());

  return {
    control: {
      // {session_id?, messages: [...]}: appended in order; push with push: false to hold the push back.
      "POST /chat/append": (b) => {
        const entry = entryOf(b);
        if (!entry) return ctx.fail(404, "unknown session");
        if (!Array.isArray(b.messages)) return ctx.fail(400, "messages must be a list");
        const list: Json[] = Array.isArray(entry.messages) ? entry.messages : [];
        entry.messages = [...list, ...b.messages];
        if (b.push !== false) ctx.pushState();
        return ctx.ok({ count: (entry.messages as Json[]).length });
      },
      // {session_id?, live: {slot id: activity}}: the answer of GET /api/live from now on.
      "POST /chat/live": (b) => {
        const entry = entryOf(b);
        if (!entry) return ctx.fail(404, "unknown session");
        if (!ctx.isObject(b.live)) return ctx.fail(400, "live must be an object");
        entry.live = b.live;
        return ctx.ok();
      },
    },
  };
}
