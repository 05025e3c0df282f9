// Endpoints of the project panels: the plan's tasks and the shared knowledge. Each change edits
// the named session's entry and pushes the state, as the real backend does.
import type { Json, JsonObject, RouteContext, RouteSet, SessionEntry } from "./context";

const statuses = new Set(["pending", "in_progress", "blocked", "done"]);

export function panelsRoutes(ctx: RouteContext): RouteSet {
  // The session named by the body, or an error answer. A missing or null id is refused, so
  // that a client that loses track of its session cannot edit whichever one is selected.
  function sessionOf(body: Json): SessionEntry | Response {
    if (!ctx.isObject(body)) return ctx.fail(400, "body must be an object");
    const id = body.session_id;
    if (typeof id !== "string" || id === "") return ctx.fail(400, "session_id required");
    const entry = ctx.findSession(id);
    return entry ?? ctx.fail(404, `unknown session ${id}`);
  }

  function planOf(entry: SessionEntry): JsonObject {
    if (!ctx.isObject(entry.plan)) entry.plan = { plan: { title: "Plan" }, completion: 0, items: [] };
    const plan = entry.plan as JsonObject;
    if (!ctx.isObject(plan.plan)) plan.plan = { title: "Plan" };
    if (!Array.isArray(plan.items)) plan.items = [];
    return plan;
  }

  function recount(plan: JsonObject) {
    const items = plan.items as JsonObject[];
    const done = items.filter((i) => i.status === "done").length;
    plan.completion = items.length === 0 ? 0 : Math.round((done * 100) / items.length);
  }

  function findItem(plan: JsonObject, id: Json): JsonObject | undefined {
    return (plan.items as JsonObject[]).find((i) => String(i.id) === String(id));
  }

  return {
    post: {
      "/api/plan/add": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const label = typeof b.label === "string" ? b.label.trim() : "";
        if (label === "") return ctx.fail(400, "label required");
        const plan = planOf(entry);
        const items = plan.items as JsonObject[];
        const next = items.reduce((m, i) => Math.max(m, Number.parseInt(String(i.id), 10) || 0), 0) + 1;
        const slot = typeof b.slot_id === "number" ? b.slot_id : null;
        items.push({ id: next, label, status: "pending", assigned_to_slot: slot });
        recount(plan);
        ctx.pushState();
        return ctx.ok({ id: next });
      },
      "/api/plan/edit": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const plan = planOf(entry);
        const item = findItem(plan, b.item_id);
        if (!item) return ctx.fail(404, "unknown task");
        if ("label" in b) {
          if (typeof b.label !== "string" || b.label.trim() === "") return ctx.fail(400, "label required");
          item.label = b.label;
        } else if ("status" in b) {
          if (typeof b.status !== "string" || !statuses.has(b.status)) return ctx.fail(400, "unknown status");
          item.status = b.status;
        } else if ("slot_id" in b) {
          item.assigned_to_slot = typeof b.slot_id === "number" ? b.slot_id : null;
        } else {
          return ctx.fail(400, "nothing to change");
        }
        recount(plan);
        ctx.pushState();
        return ctx.ok();
      },
      "/api/plan/delete": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const plan = planOf(entry);
        const items = plan.items as JsonObject[];
        const at = items.findIndex((i) => String(i.id) === String((body as JsonObject).item_id));
        if (at < 0) return ctx.fail(404, "unknown task");
        items.splice(at, 1);
        recount(plan);
        ctx.pushState();
        return ctx.ok();
      },
      "/api/knowledge/put": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const key = typeof b.key === "string" ? b.key.trim() : "";
        if (key === "") return ctx.fail(400, "key required");
        if (typeof b.value !== "string" || b.value === "") return ctx.fail(400, "value required");
        if (!Array.isArray(entry.knowledge)) entry.knowledge = [];
        const list = entry.knowledge as JsonObject[];
        const row: JsonObject = { key, value: b.value, category: typeof b.category === "string" ? b.category : "context",
          created_by_name: "You", updated_at: Date.now() };
        const at = list.findIndex((k) => k.key === key);
        if (at >= 0) list[at] = row;
        else list.push(row);
        ctx.pushState();
        return ctx.ok({ key });
      },
      "/api/knowledge/delete": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const list = Array.isArray(entry.knowledge) ? (entry.knowledge as JsonObject[]) : [];
        const at = list.findIndex((k) => k.key === (body as JsonObject).key);
        if (at < 0) return ctx.fail(404, "unknown entry");
        list.splice(at, 1);
        ctx.pushState();
        return ctx.ok();
      },
    },
  };
}
