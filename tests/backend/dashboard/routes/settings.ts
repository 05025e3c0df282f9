// Endpoints of the settings window: sharing the web version (share/*) and the push
// notification setup (push/*). Nothing here opens a tunnel or talks to Apple: the answers are
// shaped by the control routes, the way the real backend would report them.
//
//   POST /api/share/status | share/start | share/stop   {} -> the share status
//   POST /api/push/status  {} -> {configured, devices, team_id, key_id, bundle_id}
//   POST /api/push/config  {team_id, key_id, bundle_id, key?} (a key must look like a .p8 key)
//   POST /api/push/test    {} -> {sent} ; refused while no key is configured
// Control: POST /__control/settings/share {…} and /__control/settings/push {…} merge keys into
// what the endpoints answer; GET-like POST /__control/settings/read answers both, with
// "key_received" (whether a key was ever sent) instead of the key itself.
import type { Json, JsonObject, RouteContext, RouteSet } from "./context";

const token = process.env.ZANTREL_WEB_TOKEN ?? "";
const port = process.env.ZANTREL_WEB_PORT ?? "7900";
const lanHost = (process.env.ZANTREL_WEB_HOST ?? "127.0.0.1") === "0.0.0.0";

function withToken(base: string): string {
  return token === "" ? base : `${base}?token=${encodeURIComponent(token)}&view=web`;
}

function freshShare(): JsonObject {
  const share: JsonObject = {
    web_ready: true,
    token_set: token !== "",
    local: withToken(`http://127.0.0.1:${port}/`),
    tunnel: { running: false },
    cloudflared: { installed: true, install: "sudo apt-get install cloudflared" },
  };
  if (lanHost) share.lan = withToken(`http://192.168.1.23:${port}/`);
  return share;
}

function freshPush(): JsonObject {
  return { configured: false, devices: [], team_id: null, key_id: null, bundle_id: null };
}

export function settingsRoutes(ctx: RouteContext): RouteSet {
  let share = freshShare();
  let push = freshPush();
  let keyReceived = false;
  // Set by control: the next share/start fails the tunnel with this text.
  let tunnelError: string | null = null;

  const merge = (into: JsonObject, body: JsonObject) => {
    for (const [k, v] of Object.entries(body)) into[k] = v as Json;
  };

  return {
    post: {
      "/api/share/status": () => ctx.ok(share),
      "/api/share/start": () => {
        const tool = share.cloudflared;
        if (!ctx.isObject(tool) || tool.installed !== true) return ctx.fail(400, "cloudflared is not installed");
        if (share.token_set !== true) return ctx.fail(400, "set an access token first");
        share.tunnel = tunnelError === null
          ? { running: true, url: withToken("https://quiet-river-demo.trycloudflare.com/") }
          : { running: false, error: tunnelError };
        return ctx.ok(share);
      },
      "/api/share/stop": () => {
        share.tunnel = { running: false };
        return ctx.ok(share);
      },
      "/api/push/status": () => {
        const { key: _key, ...shown } = push;
        return ctx.ok(shown);
      },
      "/api/push/config": (_req, _url, body) => {
        if (!ctx.isObject(body)) return ctx.fail(400, "a JSON object body is required");
        for (const k of ["team_id", "key_id", "bundle_id"]) {
          if (typeof body[k] !== "string") return ctx.fail(400, `${k} must be a text`);
        }
        if ("key" in body) {
          const key = body.key;
          if (typeof key !== "string" || !key.includes("-----BEGIN PRIVATE KEY-----")) {
            return ctx.fail(400, "the key is not a .p8 private key");
          }
          push.key = key;
          keyReceived = true;
          push.configured = true;
        }
        push.team_id = (body.team_id as string).trim();
        push.key_id = (body.key_id as string).trim();
        push.bundle_id = (body.bundle_id as string).trim();
        return ctx.ok({ saved: true });
      },
      "/api/push/test": () => {
        if (push.configured !== true) return ctx.fail(400, "no APNs key configured");
        const devices = Array.isArray(push.devices) ? push.devices.length : 0;
        return ctx.ok({ sent: devices });
      },
    },
    reset: () => {
      share = freshShare();
      push = freshPush();
      keyReceived = false;
      tunnelError = null;
    },
    control: {
      "POST /settings/share": (body) => {
        if (typeof body.tunnel_error === "string" || body.tunnel_error === null) {
          tunnelError = body.tunnel_error as string | null;
          delete body.tunnel_error;
        }
        merge(share, body);
        return ctx.ok(share);
      },
      "POST /settings/push": (body) => {
        merge(push, body);
        return ctx.ok(true);
      },
      "POST /settings/read": () => {
        const { key: _key, ...shown } = push;
        return ctx.ok({ share, push: shown, key_received: keyReceived });
      },
    },
  };
}
