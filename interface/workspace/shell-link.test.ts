// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
type Workspace = typeof import('./index');
let model: Model;
let workspace: Workspace;

beforeEach(async () => {
  vi.resetModules();
  model = await import('../model');
  workspace = await import('./index');
  model.installModelUndoHandlers();
});

const at = (lat: number, lng = 37) => ({ lat, lng });

describe('working data seen by the shell', () => {
  it('the first-run guide check sees the model lists once the workspace hooks are installed', async () => {
    const { shellHooks } = await import('../shell/hooks');
    workspace.installWorkspaceShellHooks();
    const { onboardingDue } = await import('../shell/onboarding-rule');
    const nothingStored = () => null;
    expect(onboardingDue(nothingStored, shellHooks.workingDataCounts())).toBe(true);
    model.addWaypointRecord(at(1));
    model.addImportedGpxFile({ name: 'a.gpx', content: '<gpx/>' });
    expect(shellHooks.workingDataCounts()).toEqual({ waypoints: 1, tracks: 0, routes: 0, gpxFiles: 1, sourceFiles: 0 });
    expect(onboardingDue(nothingStored, shellHooks.workingDataCounts())).toBe(false);
  });
});
