import { existsSync, readdirSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'

// Through a variable: the bundler rewrites `new URL(literal, import.meta.url)` into a page address
// in DOM test environments.
const here = import.meta.url

/** The public Apache Parquet test files, read in place beside the project. */
export const parquetTestingDir = fileURLToPath(new URL('../../shared/parquet-testing/', here))
/** The project's own generated fixtures (see scripts/fixtures). */
export const fixtureDir = fileURLToPath(new URL('../build/fixtures/', here))

export function parquetTestingPath(...parts: string[]): string {
  return join(parquetTestingDir, ...parts)
}

export function fixturePath(name: string): string {
  return join(fixtureDir, name)
}

/** Every `.parquet` file below `dir`, recursively, sorted, as absolute paths. */
export function parquetFilesUnder(dir: string): string[] {
  if (!existsSync(dir)) return []
  const found: string[] = []
  const walk = (folder: string) => {
    for (const name of readdirSync(folder).sort()) {
      const path = join(folder, name)
      if (statSync(path).isDirectory()) walk(path)
      else if (name.endsWith('.parquet')) found.push(path)
    }
  }
  walk(dir)
  return found
}

/** A short name for reports: the path relative to its test-data folder. */
export function displayName(path: string): string {
  const base = path.startsWith(parquetTestingDir) ? parquetTestingDir : fixtureDir
  return relative(base, path)
}
