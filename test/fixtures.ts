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

/** Lists (of ints, strings, lists, structs), structs (flat, nested, holding a list and a map) and maps (of ints, of lists); rows cycle through full, null, empty and null-inside values; 2 row groups. */
export const nested = 'nested.parquet'
/** Top-level list, struct and map columns beside an optional list, as DuckDB writes them from NOT NULL table columns (DuckDB still marks them OPTIONAL). */
export const nestedFromTable = 'nested-required.parquet'

/** 5,000 rows in 2 row groups with pages of about 1 KiB (dozens per chunk): REQUIRED id and flag, OPTIONAL big, label and ratio; data page v1, PLAIN, uncompressed. */
export const pagesPlainV1 = 'pages-plain-v1.parquet'
/** The same rows with dictionary pages and RLE_DICTIONARY data pages (v1), Snappy. */
export const pagesDictionaryV1 = 'pages-dictionary-v1.parquet'
/** The same rows as DATA_PAGE_V2 pages, PLAIN, Snappy (values sections compressed, levels not). */
export const pagesPlainV2 = 'pages-plain-v2.parquet'
/** The same rows as dictionary pages and DATA_PAGE_V2 RLE_DICTIONARY pages, uncompressed. */
export const pagesDictionaryV2 = 'pages-dictionary-v2.parquet'
/** DATA_PAGE_V2: DELTA_BINARY_PACKED int32/int64 (with wrapping deltas between the extremes), DELTA_LENGTH_BYTE_ARRAY and DELTA_BYTE_ARRAY strings, nulls, several pages. */
export const deltaV2 = 'delta-v2.parquet'
/** The same columns in DATA_PAGE (v1) pages, with DELTA_LENGTH_BYTE_ARRAY where `deltaV2` has DELTA_BYTE_ARRAY. */
export const deltaV1 = 'delta-v1.parquet'
/** DELTA_BYTE_ARRAY inside DATA_PAGE (v1) pages, an encoding the reader refuses there. */
export const deltaByteArrayV1 = 'delta-byte-array-v1.parquet'
/** BYTE_STREAM_SPLIT FLOAT and DOUBLE columns, optional (with NaN and -0) and required, Snappy. */
export const byteStreamSplit = 'byte-stream-split.parquet'
/** BYTE_STREAM_SPLIT of INT32, INT64 and FLOAT16 (FIXED_LEN_BYTE_ARRAY of 2), which DuckDB cannot read back. */
export const byteStreamSplitIntegers = 'byte-stream-split-integers.parquet'
