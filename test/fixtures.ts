// Names of the generated fixtures (scripts/fixtures writes them into build/fixtures; `make fixtures`).
// Tests refer to a fixture by these constants and open it with `fixturePath` from ./files.js.

/** Every flat type DuckDB writes, one column each, a null every 7th row; uncompressed, PLAIN only, one row group of 3,000 rows. */
export const typesPlain = 'types-plain.parquet'
/** The same columns and rows as `typesPlain`, Snappy-compressed, with DuckDB's own dictionary choices. */
export const typesSnappy = 'types-snappy.parquet'
/** Low-cardinality strings, ints, bigints and doubles with nulls: dictionary pages and PLAIN_DICTIONARY data pages. */
export const dictionary = 'dictionary.parquet'
/** 10,000 rows in 5 row groups of 2,048 rows (the last 1,808): id, label, half. */
export const rowGroups = 'row-groups.parquet'
/** REQUIRED id, name and score beside an OPTIONAL note that is null on even rows. */
export const requiredColumns = 'required-columns.parquet'
/** Three OPTIONAL columns whose 1,000 values are all null. */
export const allNulls = 'all-nulls.parquet'
/** A schema of two columns and no rows. */
export const empty = 'empty.parquet'
/** GZIP-compressed chunks, which the reader refuses by codec name. */
export const codecGzip = 'codec-gzip.parquet'
/** ZSTD-compressed chunks, which the reader refuses by codec name. */
export const codecZstd = 'codec-zstd.parquet'
