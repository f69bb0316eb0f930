import { fixtureDefinitions } from '../scripts/fixtures/catalogue.mjs'
import { definitionStamp } from '../scripts/fixtures/manifest.mjs'

// A fixture is rewritten only when its stamp changes, so every input that shapes a file must
// reach the stamp. Arguments hidden in a closure would not: two files made by the same functions
// with different arguments would then look alike to the stamp, apart from their names.
describe('fixture stamps', () => {
  it('tell every pair of definitions apart by more than the name', () => {
    const byStamp = new Map<string, string[]>()
    for (const definition of fixtureDefinitions) {
      const stamp = definitionStamp({ ...definition, name: '' })
      byStamp.set(stamp, [...(byStamp.get(stamp) ?? []), definition.name])
    }
    expect([...byStamp.values()].filter((names) => names.length > 1)).toEqual([])
  })

  it.each([
    ['settings', (definition: object) => ({ ...definition, settings: { changed: true } })],
    ['SQL', (definition: object) => ({ ...definition, sql: 'SELECT 1' })],
    ['writer function', (definition: object) => ({ ...definition, write: () => 'another writer' })],
  ])('change with the %s and not otherwise', (_what, change) => {
    const definition = fixtureDefinitions.find((candidate) => candidate.settings && Object.keys(candidate.settings).length)!
    expect(definitionStamp({ ...definition })).toBe(definitionStamp(definition))
    expect(definitionStamp(change(definition))).not.toBe(definitionStamp(definition))
  })
})
