import { describe, expect, it } from 'vitest';
import { getReadablePlatform, isLinuxPlatform } from './platform';

const UA = {
  winx64: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36',
  win32: 'Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36',
  wow: 'Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36',
  linux: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
  linuxArm: 'Mozilla/5.0 (X11; Linux aarch64) AppleWebKit/605.1.15',
  mac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15',
};

describe('getReadablePlatform', () => {
  it.each([
    ['Win32', UA.winx64, 'Windows x64'],
    ['Win32', UA.wow, 'Windows x64'],
    ['Win32', UA.win32, 'Windows'],
    ['Linux x86_64', UA.linux, 'Linux x64'],
    ['Linux aarch64', UA.linuxArm, 'Linux ARM64'],
    ['linux', 'Mozilla/5.0 (X11; Linux)', 'Linux'],
    ['', 'LINUX ARM64 build', 'Linux ARM64'],
    ['MacIntel', UA.mac, 'macOS'],
    ['MacIntel', 'Mozilla/5.0 (Macintosh; arm64 Mac OS X)', 'macOS ARM64'],
    ['MacIntel', 'Mozilla/5.0 (Macintosh; x86_64 Mac OS X)', 'macOS x64'],
    ['Darwin', 'Mozilla/5.0 (Macintosh)', 'macOS'],
    ['FreeBSD amd64', 'Mozilla/5.0 (X11; FreeBSD amd64)', 'FreeBSD amd64'],
    ['', 'SomethingElse/1.0', 'Unknown'],
  ])('%j + %j → %s', (platform, ua, label) => {
    expect(getReadablePlatform(platform, ua)).toBe(label);
  });
});

describe('isLinuxPlatform', () => {
  it.each([
    ['Linux x86_64', '', true],
    ['', UA.linux, true],
    ['', 'mozilla (x11; LINUX)', true],
    ['Win32', UA.winx64, false],
    ['MacIntel', UA.mac, false],
  ])('%j + %j → %s', (platform, ua, linux) => {
    expect(isLinuxPlatform(platform, ua)).toBe(linux);
  });
});
