// Endpoints of the activity tab: answering a pending tool-call approval, and a control route
// that appends timeline entries to a session as agents would while the application polls.
//
//   POST /api/approvals/decide {session_id, approval_id, decision: "allow"|"deny", always, note}
//        removes the approval from the session's state and pushes; an unknown session or
//        approval answers 404, a malformed body 400. The answer carries a message.
//   POST /__control/activity/append {session_id?, entries: [...]}  (the selected session when
//        no id is given) appends the entries to the session's activity list.
//   GET  /__control/approvals/decisions  every decision received, in order.

import type { Json, JsonObject, RouteContext, RouteSet } from "./context";

export function activityRoutes(ctx: RouteContext): RouteSet {
  let decisions: JsonObject[] = [];

  return {
    post: {
      "/api/approvals/decide": (_req, _url, body) => {
        if (!ctx.isObject(body)) return ctx.fail(400, "a JSON object body is required");
        const entry = ctx.findSession(body.session_id);
        if (!entry) return ctx.fail(404, `unknown session ${String(body.session_id)}`);
        const id = body.approval_id;
        if (typeof id !== "number" || !Number.isInteger(id)) return ctx.fail(400, "approval_id must be an integer");
        if (body.decision !== "allow" && body.decision !== "deny") return ctx.fail(400, "decision must be allow or deny");
        if (typeof body.always !== "boolean") return ctx.fail(400, "always must be true or false");
        if (typeof body.note !== "string") return ctx.fail(400, "note must be a text");
        const list = Array.isArray(entry.approvals) ? entry.approvals : [];
        const index = list.findIndex((a) => ctx.isObject(a) && a.id === id);
        if (index < 0) return ctx.fail(404, `unknown approval ${id}`);
        list.splice(index, 1);
        entry.approvals = list;
        decisions.push(body);
        ctx.pushState();
        return ctx.ok({ message: body.decision === "deny" ? "Denied" : "Allowed" });
      },
    },
    reset: () => {
      decisions = [];
    },
    control: {
      "POST /activity/append": (body) => {
        const entry = ctx.findSession(body.session_id ?? ctx.selected());
        if (!entry) return ctx.fail(404, "unknown session");
        if (!Array.isArray(body.entries)) return ctx.fail(400, "entries must be a list");
        const list: Json[] = Array.isArray(entry.activity) ? entry.activity : [];
        list.push(...body.entries);
        entry.activity = list;
        return ctx.ok({ count: list.length });
      },
      "GET /approvals/decisions": () => ctx.ok(decisions),
    },
  };
}
