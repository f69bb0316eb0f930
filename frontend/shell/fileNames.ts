/** The last segment of a URL's path, escapes kept; a text that is no URL is its own name. */
export function fileNameFromUrl(text: string): string {
  let pathname: string
  try {
    pathname = new URL(text).pathname
  } catch {
    return text
  }
  return pathname.slice(pathname.lastIndexOf('/') + 1)
}

/** The file name of a host path, cut at either separator so Windows and POSIX paths both work. */
export function fileNameFromPath(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/')) + 1)
}
