// Endpoints of the two registries: model providers (keys kept here, only a hint ever leaves)
// and agent CLI profiles (built-in presets that can be edited and restored, and the person's
// own). Like the real backend, an empty "api_key" means "the saved key": providers/models then
// uses the provider's saved key with whatever base URL the request names, and every key use is
// logged (host and key) so that tests can see where a key went. Nothing is ever run: "Try it"
// answers from a table that tests may shape.
import type { Json, JsonObject, RouteContext, RouteSet } from "./context";

interface Provider {
  id: string;
  name: string;
  base_url: string;
  anthropic_base_url: string;
  default_model: string;
  api_key: string; // a key, "$NAME" for an environment variable, or ""
  models: string[];
  input_price: number | null;
  output_price: number | null;
  context_tokens: number | null;
  extra_body: JsonObject;
}

interface KeyUse {
  base_url: string;
  key: string;
}

const builtinClis: JsonObject[] = [
  {
    id: "opencode", name: "opencode", vendor: "SST", command: "opencode", args: ["run", "{prompt}"],
    model_args: ["--model", "{model}"], mcp: { kind: "opencode" }, output: "text", env: {},
    models: ["anthropic/claude-sonnet-4"], state_dirs: [".local/share/opencode"],
    install: "npm install -g opencode-ai", builtin: true, installed: false, verified: false,
  },
  {
    id: "qwen", name: "Qwen Code", vendor: "Alibaba", command: "qwen", args: ["-p", "{prompt}", "--yolo"],
    model_args: ["--model", "{model}"], mcp: { kind: "settings", path: ".qwen/settings.json" }, output: "text",
    env: {}, models: ["qwen3-coder-plus"], state_dirs: [".qwen"],
    install: "npm install -g @qwen-code/qwen-code", builtin: true, installed: true, verified: true,
  },
];

function maskKey(key: string): string {
  if (key === "") return "";
  if (key.startsWith("$")) return key;
  return key.length <= 8 ? "…" + key.slice(-2) : key.slice(0, 3) + "…" + key.slice(-4);
}

function slug(name: string, taken: (id: string) => boolean): string {
  const base = name.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "") || "item";
  let id = base;
  for (let n = 2; taken(id); n++) id = `${base}-${n}`;
  return id;
}

function hostOf(url: string): string {
  try {
    return new URL(url.trim()).hostname.toLowerCase();
  } catch {
    return "";
  }
}

export function registriesRoutes(ctx: RouteContext): RouteSet {
  let providers: Provider[] = [];
  let keyUses: KeyUse[] = [];
  let customClis: JsonObject[] = [];
  let overrides = new Map<string, JsonObject>();
  let installed = new Map<string, boolean>();
  let testAnswers = new Map<string, Json>();
  let modelAnswers = new Map<string, JsonObject>();

  function reset() {
    providers = [];
    keyUses = [];
    customClis = [];
    overrides = new Map();
    installed = new Map();
    testAnswers = new Map();
    modelAnswers = new Map();
  }

  const str = (v: Json | undefined) => (typeof v === "string" ? v : "");
  const num = (v: Json | undefined) => (typeof v === "number" && Number.isFinite(v) ? v : null);

  function publicProvider(p: Provider): JsonObject {
    const out: JsonObject = {
      id: p.id, name: p.name, base_url: p.base_url, anthropic_base_url: p.anthropic_base_url,
      default_model: p.default_model, api_key_hint: maskKey(p.api_key), models: p.models,
      extra_body: p.extra_body,
    };
    for (const k of ["input_price", "output_price", "context_tokens"] as const) if (p[k] !== null) out[k] = p[k];
    return out;
  }

  function cliList(): JsonObject[] {
    const builtins = builtinClis.map((b) => {
      const id = b.id as string;
      const merged: JsonObject = { ...b, ...(overrides.get(id) ?? {}), id, builtin: true };
      if (installed.has(id)) merged.installed = installed.get(id)!;
      return merged;
    });
    const own = customClis.map((c) => {
      const id = c.id as string;
      return { ...c, builtin: false, installed: installed.get(id) ?? false };
    });
    return [...builtins, ...own];
  }

  function parseEnv(text: string): JsonObject | string {
    const env: JsonObject = {};
    for (const raw of text.split("\n")) {
      const line = raw.trim();
      if (line === "") continue;
      const eq = line.indexOf("=");
      if (eq <= 0) return `bad environment line: ${line}`;
      env[line.slice(0, eq).trim()] = line.slice(eq + 1);
    }
    return env;
  }

  function resolvedKey(key: string): string {
    return key.startsWith("$") ? process.env[key.slice(1)] ?? "" : key;
  }

  return {
    reset,
    post: {
      "/api/providers/list": () => ctx.ok(providers.map(publicProvider)),
      "/api/providers/save": (_req, _url, body) => {
        if (!ctx.isObject(body)) return ctx.fail(400, "body must be an object");
        const name = str(body.name).trim();
        const baseUrl = str(body.base_url).trim();
        if (name === "" || baseUrl === "") return ctx.fail(400, "name and base_url are required");
        let extra: JsonObject = {};
        const extraText = str(body.extra_body).trim();
        if (extraText !== "") {
          try {
            const parsed = JSON.parse(extraText);
            if (!ctx.isObject(parsed)) return ctx.fail(400, "extra_body must be a JSON object");
            extra = parsed;
          } catch {
            return ctx.fail(400, "extra_body is not valid JSON");
          }
        }
        const id = str(body.id);
        let p = id === "" ? undefined : providers.find((x) => x.id === id);
        if (id !== "" && !p) return ctx.fail(404, `unknown provider ${id}`);
        if (!p) {
          p = {
            id: slug(name, (c) => providers.some((x) => x.id === c)), name, base_url: baseUrl, anthropic_base_url: "",
            default_model: "", api_key: "", models: [], input_price: null, output_price: null, context_tokens: null,
            extra_body: {},
          };
          providers.push(p);
        }
        p.name = name;
        p.base_url = baseUrl;
        p.anthropic_base_url = str(body.anthropic_base_url).trim();
        p.default_model = str(body.default_model).trim();
        // An empty key keeps the saved one, as the real backend does.
        if (str(body.api_key) !== "") p.api_key = str(body.api_key);
        p.input_price = num(body.input_price);
        p.output_price = num(body.output_price);
        p.context_tokens = num(body.context_tokens);
        p.extra_body = extra;
        return ctx.ok({ id: p.id });
      },
      "/api/providers/models": (_req, _url, body) => {
        if (!ctx.isObject(body)) return ctx.fail(400, "body must be an object");
        const baseUrl = str(body.base_url).trim();
        if (baseUrl === "") return ctx.fail(400, "base_url required");
        const saved = providers.find((x) => x.id === str(body.id) && str(body.id) !== "");
        // An empty key means the saved key, whichever host the request names.
        const key = resolvedKey(str(body.api_key) !== "" ? str(body.api_key) : saved?.api_key ?? "");
        const host = hostOf(baseUrl);
        const local = host === "localhost" || host === "127.0.0.1";
        if (key === "" && !local) return ctx.fail(401, "No API key for this provider");
        keyUses.push({ base_url: baseUrl, key });
        const shaped = modelAnswers.get(baseUrl.replace(/\/+$/, ""));
        if (shaped) return ctx.ok(shaped);
        const models = [`${host || "model"}-large`, `${host || "model"}-small`];
        if (saved) saved.models = models;
        return ctx.ok({ models, message: `Found ${models.length} models` });
      },
      "/api/providers/delete": (_req, _url, body) => {
        if (!ctx.isObject(body)) return ctx.fail(400, "body must be an object");
        const id = str(body.id);
        const before = providers.length;
        providers = providers.filter((p) => p.id !== id);
        if (providers.length === before) return ctx.fail(404, `unknown provider ${id}`);
        return ctx.ok({ message: "Deleted" });
      },
      "/api/clis/list": () => ctx.ok(cliList()),
      "/api/clis/save": (_req, _url, body) => {
        if (!ctx.isObject(body)) return ctx.fail(400, "body must be an object");
        const name = str(body.name).trim();
        const command = str(body.command).trim();
        if (name === "" || command === "") return ctx.fail(400, "Name and command are required");
        const env = parseEnv(str(body.env));
        if (typeof env === "string") return ctx.fail(400, env);
        const profile: JsonObject = {
          name, vendor: str(body.vendor).trim(), command,
          args: Array.isArray(body.args) ? body.args : [],
          model_args: Array.isArray(body.model_args) ? body.model_args : [],
          mcp: ctx.isObject(body.mcp) ? body.mcp : { kind: "none" },
          output: str(body.output) || "text", env,
          models: Array.isArray(body.models) ? body.models : [],
          state_dirs: Array.isArray(body.state_dirs) ? body.state_dirs : [],
        };
        const id = "id" in body ? str(body.id) : "";
        if (builtinClis.some((b) => b.id === id)) {
          overrides.set(id, profile);
          return ctx.ok({ id, message: "Preset saved" });
        }
        const own = customClis.find((c) => c.id === id && id !== "");
        if (id !== "" && !own) return ctx.fail(404, `unknown CLI ${id}`);
        if (own) {
          Object.assign(own, profile);
          return ctx.ok({ id });
        }
        const newId = slug(name, (c) => cliList().some((x) => x.id === c));
        customClis.push({ id: newId, install: "", verified: false, ...profile });
        return ctx.ok({ id: newId });
      },
      "/api/clis/delete": (_req, _url, body) => {
        if (!ctx.isObject(body)) return ctx.fail(400, "body must be an object");
        const id = str(body.id);
        if (builtinClis.some((b) => b.id === id)) {
          if (!overrides.has(id)) return ctx.fail(400, "This preset has not been edited");
          overrides.delete(id);
          return ctx.ok({ restored: true });
        }
        const before = customClis.length;
        customClis = customClis.filter((c) => c.id !== id);
        if (customClis.length === before) return ctx.fail(404, `unknown CLI ${id}`);
        return ctx.ok({ message: "Deleted" });
      },
      "/api/clis/test": (_req, _url, body) => {
        if (!ctx.isObject(body)) return ctx.fail(400, "body must be an object");
        const id = str(body.id);
        const profile = cliList().find((c) => c.id === id);
        if (!profile) return ctx.fail(404, `unknown CLI ${id}`);
        if (testAnswers.has(id)) return ctx.ok(testAnswers.get(id)!);
        if (profile.installed !== true) return ctx.ok({ ok: false, message: `${profile.name} is not installed` });
        const command = str(profile.command);
        return ctx.ok({
          ok: true, message: `${profile.name} answered`, path: `/usr/local/bin/${command}`,
          command: `${command} -p "Say hello"`, output: "hello\n", stderr: "",
        });
      },
    },
    control: {
      // {providers?: [Provider fields, api_key included], clis?: [...], installed?: {id: flag}};
      // new providers also clear the log of key uses
      "POST /registries/load": (body) => {
        if (Array.isArray(body.providers)) {
          keyUses = [];
          providers = (body.providers as JsonObject[]).map((p) => ({
            id: str(p.id), name: str(p.name), base_url: str(p.base_url),
            anthropic_base_url: str(p.anthropic_base_url), default_model: str(p.default_model),
            api_key: str(p.api_key), models: Array.isArray(p.models) ? (p.models as string[]) : [],
            input_price: num(p.input_price), output_price: num(p.output_price), context_tokens: num(p.context_tokens),
            extra_body: ctx.isObject(p.extra_body) ? p.extra_body : {},
          }));
        }
        if (Array.isArray(body.clis)) customClis = body.clis as JsonObject[];
        if (ctx.isObject(body.installed))
          for (const [id, flag] of Object.entries(body.installed)) installed.set(id, flag === true);
        return ctx.ok();
      },
      // The answer of providers/models for one base URL: {base_url, answer}.
      "POST /registries/models": (body) => {
        modelAnswers.set(str(body.base_url).replace(/\/+$/, ""), ctx.isObject(body.answer) ? body.answer : {});
        return ctx.ok();
      },
      "POST /registries/cli-test": (body) => {
        testAnswers.set(str(body.id), body.answer ?? null);
        return ctx.ok();
      },
      "POST /registries/inspect": () =>
        ctx.ok({
          providers: providers as unknown as Json,
          key_uses: keyUses as unknown as Json,
          overrides: Object.fromEntries(overrides) as Json,
          clis: cliList(),
        }),
    },
  };
}
