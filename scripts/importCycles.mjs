// Checks the imports among the page's sources (frontend/), type-only ones included: no file reaches
// itself through them, and outside tests a file enters a folder other than its own or one around it
// only through an index.ts, a folder's face.
//   node scripts/importCycles.mjs
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { dirname, join, relative, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import ts from 'typescript'

const root = fileURLToPath(new URL('..', import.meta.url))
const frontend = join(root, 'frontend')
const sourceFile = /\.tsx?$/
const testFile = /\.test\.tsx?$/

function sourcesIn(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    if (statSync(path).isDirectory()) return sourcesIn(path)
    return sourceFile.test(name) && !name.endsWith('.d.ts') ? [path] : []
  })
}

/** The module texts a file names: imports and re-exports (type-only too), and `import()` calls. */
function specifiersOf(path) {
  const text = readFileSync(path, 'utf8')
  const file = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, false, path.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS)
  const found = []
  const visit = (node) => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier && ts.isStringLiteral(node.moduleSpecifier)) {
      found.push(node.moduleSpecifier.text)
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword && node.arguments.length > 0 && ts.isStringLiteral(node.arguments[0])) {
      found.push(node.arguments[0].text)
    } else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument) && ts.isStringLiteral(node.argument.literal)) {
      found.push(node.argument.literal.text)
    }
    ts.forEachChild(node, visit)
  }
  visit(file)
  return found
}

/** The source a relative specifier names (`./x.js` is `./x.ts` or `./x.tsx`), or null for a package. */
function resolveSpecifier(from, specifier) {
  if (!specifier.startsWith('.')) return null
  const base = resolve(dirname(from), specifier)
  const stem = base.replace(/\.(m?js|jsx)$/, '')
  const candidates = [base, `${stem}.ts`, `${stem}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')]
  return candidates.find((path) => sourceFile.test(path) && existsSync(path) && statSync(path).isFile()) ?? null
}

/** Whether an import from `from` to `to` keeps to the faces: into a folder not around `from`, only an index.ts. */
function throughFace(from, to) {
  const down = relative(dirname(from), to).split(sep).filter((part) => part !== '..')
  return down.length === 1 || /^index\.tsx?$/.test(down[down.length - 1])
}

const files = sourcesIn(frontend)
const edges = new Map()
const faults = []
for (const file of files) {
  const targets = []
  for (const specifier of specifiersOf(file)) {
    const target = resolveSpecifier(file, specifier)
    if (target === null || !target.startsWith(frontend + sep)) continue
    targets.push(target)
    if (!testFile.test(file) && !throughFace(file, target)) {
      faults.push(`${relative(root, file)} imports ${relative(root, target)}, not its folder's index.ts`)
    }
  }
  edges.set(file, targets)
}

// Depth-first search; a file met again while still on the path closes a cycle.
const state = new Map()
const path = []
function visit(file) {
  state.set(file, 'open')
  path.push(file)
  for (const target of edges.get(file) ?? []) {
    if (state.get(target) === 'open') {
      const cycle = path.slice(path.indexOf(target)).concat(target)
      faults.push(`import cycle: ${cycle.map((p) => relative(root, p)).join(' -> ')}`)
    } else if (!state.has(target)) {
      visit(target)
    }
  }
  path.pop()
  state.set(file, 'done')
}
for (const file of files) if (!state.has(file)) visit(file)

if (faults.length > 0) {
  for (const fault of faults) console.error(fault)
  process.exit(1)
}
