// Endpoints of the setup views: which agent tools are installed and signed in on "this
// computer", and the one-line live test of a tool. Nothing is ever installed or run: the
// status and the test answers are data that the tests shape through the control routes.
//   POST /api/setup/status {}        {tools:[…]} (or the answer set by setup/answer)
//   POST /api/setup/test {id}        {ok, seconds, reply}; an unknown id answers 404
// Control (under /__control):
//   POST setup/tools  {tools}        replaces the tools list (any JSON: malformed lists too)
//   POST setup/answer {answer}       the whole status answer, as given (null: back to the list)
//   POST setup/test   {id, answer}   the answer of one tool's test (any JSON)
import type { Json, JsonObject, RouteContext, RouteSet } from "./context";

function demoTools(): Json[] {
  return [
    { id: "claude", name: "Claude Code", vendor: "Anthropic", role: "Main coding agent", command: "claude",
      path: "/usr/local/bin/claude", installed: true, version: "2.1.0", loggedIn: true, account: "ada@example.com",
      install: ["curl -fsSL https://claude.ai/install.sh | bash"], login: ["claude"],
      docs: "https://docs.anthropic.com/claude-code", group: "core", kind: "agent" },
    { id: "codex", name: "Codex", vendor: "OpenAI", role: "Second opinion and reviews", command: "codex",
      installed: true, version: "0.40.0", install: ["npm install -g @openai/codex"], login: ["codex login"],
      docs: "https://github.com/openai/codex", group: "core", kind: "agent" },
    { id: "gemini", name: "Antigravity", vendor: "Google", role: "Large-context reader", command: "gemini",
      installed: false, install: ["npm install -g @google/gemini-cli"], login: ["gemini"],
      docs: "https://github.com/google-gemini/gemini-cli", group: "core", kind: "agent" },
    { id: "qwen", name: "Qwen Code", vendor: "Alibaba", role: "Coding agent", command: "qwen",
      installed: false, install: ["# Needs Node.js 20 or later", "npm install -g @qwen-code/qwen-code"],
      login: ["qwen"], docs: "", group: "more", kind: "agent" },
    { id: "node", name: "Node.js", role: "Runs the npm installers", command: "node", installed: true,
      version: "v20.11.1", kind: "tool", group: "prerequisite", install: [] },
    { id: "git", name: "Git", role: "Version control", command: "git", installed: false, kind: "tool",
      group: "prerequisite", install: ["sudo apt install git"] },
  ];
}

export function setupRoutes(ctx: RouteContext): RouteSet {
  let tools: Json = demoTools();
  let answer: Json | undefined;
  let tests: Record<string, Json> = {};

  function knownIds(): Set<string> {
    const ids = new Set<string>();
    if (Array.isArray(tools))
      for (const t of tools) if (ctx.isObject(t) && typeof t.id === "string") ids.add(t.id);
    return ids;
  }

  return {
    post: {
      "/api/setup/status": () => ctx.ok(answer !== undefined ? answer : { tools }),
      "/api/setup/test": (_req, _url, body) => {
        if (!ctx.isObject(body) || typeof body.id !== "string" || body.id === "")
          return ctx.fail(400, "id required");
        const id = body.id;
        if (id in tests) return ctx.ok(tests[id]);
        if (!knownIds().has(id)) return ctx.fail(404, `unknown tool ${id}`);
        return ctx.ok({ ok: true, seconds: 3.2, reply: "OK" });
      },
    },
    reset: () => {
      tools = demoTools();
      answer = undefined;
      tests = {};
    },
    control: {
      "POST /setup/tools": (body: JsonObject) => {
        tools = body.tools === undefined ? demoTools() : body.tools;
        return ctx.ok();
      },
      "POST /setup/answer": (body: JsonObject) => {
        answer = body.answer === null || body.answer === undefined ? undefined : body.answer;
        return ctx.ok();
      },
      "POST /setup/test": (body: JsonObject) => {
        if (typeof body.id !== "string") return ctx.fail(400, "id required");
        tests[body.id] = body.answer ?? null;
        return ctx.ok();
      },
    },
  };
}
