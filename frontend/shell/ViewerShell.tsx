import { type CSSProperties, type Ref, useImperativeHandle, useRef, useState } from 'react'
import type { AsyncBuffer } from '../parquet/index.js'
import type { MetadataSummary } from '../table/index.js'
import { TableView, type TableViewProps } from '../table/view/index.js'
import { AboutPopover } from './AboutPopover.js'
import { DropZone } from './DropZone.js'
import { fileNameFromUrl } from './fileNames.js'
import { formatCount, formatFileSize } from './format.js'
import { CloseIcon, FileIcon, FolderIcon, InfoIcon, SettingsIcon } from './icons.js'
import { shellStyles } from './shellStyles.js'
import { StatItem } from './StatItem.js'

/** What an open request yields: a source over the opened file and its display name. */
export interface OpenResult {
  source: AsyncBuffer
  name: string
  /** The size badge's byte count: given for a dropped file, as the toolbar shows one. */
  size?: number
}

/** What the shell offers its owner: the open request behind the Open button. */
export interface ViewerShellHandle {
  requestOpen: () => void
}

export type ViewerShellProps = Omit<TableViewProps, 'file' | 'data' | 'url' | 'source' | 'onMetadataLoad' | 'className' | 'style'> & {
  initialFile?: File
  initialData?: ArrayBuffer
  initialUrl?: string
  initialSource?: AsyncBuffer
  onRequestOpen?: () => Promise<OpenResult | null>
  /** The open request behind a drop on the drop zone that carries no file: the host's dropped file. */
  onRequestDropped?: () => Promise<OpenResult | null>
  className?: string
  style?: CSSProperties
  ref?: Ref<ViewerShellHandle>
}

interface OpenFile {
  file: File | null
  source: AsyncBuffer | null
  name: string
  size: number | null
  summary: MetadataSummary | null
}

const noFile: OpenFile = { file: null, source: null, name: '', size: null, summary: null }
const tableFill: CSSProperties = { height: '100%', width: '100%' }

function droppedFile(file: File): OpenFile {
  return { file, source: null, name: file.name, size: file.size, summary: null }
}

export function ViewerShell({
  initialFile,
  initialData,
  initialUrl,
  initialSource,
  onRequestOpen,
  onRequestDropped,
  className,
  style,
  ref,
  ...tableProps
}: ViewerShellProps) {
  const [open, setOpen] = useState<OpenFile>(() => ({
    ...noFile,
    file: initialFile ?? null,
    source: initialSource ?? null,
    name: initialFile ? initialFile.name : initialUrl !== undefined ? fileNameFromUrl(initialUrl) : '',
    size: initialFile ? initialFile.size : null,
  }))
  const [data] = useState(initialData)
  const [url] = useState(initialUrl)
  const [aboutShown, setAboutShown] = useState(false)
  const pickerRef = useRef<HTMLInputElement>(null)

  // A new initial file or source is taken when the prop changes to another one, never taken back.
  const [seenFile, setSeenFile] = useState(initialFile)
  if (initialFile !== seenFile) {
    setSeenFile(initialFile)
    if (initialFile) setOpen(droppedFile(initialFile))
  }
  const [seenSource, setSeenSource] = useState(initialSource)
  if (initialSource !== seenSource) {
    setSeenSource(initialSource)
    if (initialSource) setOpen((state) => ({ ...state, source: initialSource }))
  }

  const openLocalFile = (file: File) => setOpen(droppedFile(file))
  const closeFile = () => setOpen(noFile)
  const openFrom = async (request: (() => Promise<OpenResult | null>) | undefined) => {
    if (!request) return
    let result: OpenResult | null
    try {
      result = await request()
    } catch {
      // A failed open leaves the viewer as it was.
      return
    }
    if (result) setOpen({ file: null, source: result.source, name: result.name, size: result.size ?? null, summary: null })
  }
  const requestOpen = () => openFrom(onRequestOpen)
  useImperativeHandle(ref, () => ({ requestOpen: () => void requestOpen() }))

  const onOpenButton = () => {
    if (onRequestOpen) void requestOpen()
    else pickerRef.current?.click()
  }
  const onMetadataLoad = (summary: MetadataSummary) => setOpen((state) => ({ ...state, summary }))

  const isOpen = open.file !== null || open.source !== null || data !== undefined || url !== undefined
  const { summary } = open

  return (
    <div className={className} style={{ ...shellStyles.root, ...style }}>
      <div style={shellStyles.toolbar}>
        <div style={shellStyles.toolbarLeft}>
          <button type="button" style={shellStyles.openButton} title="Open file (Ctrl+O)" aria-label="Open file" onClick={onOpenButton}>
            <FolderIcon />
            Open
          </button>
          {!onRequestOpen && (
            <input
              ref={pickerRef}
              type="file"
              accept=".parquet"
              tabIndex={-1}
              hidden
              onChange={(event) => {
                const chosen = event.target.files?.[0]
                if (chosen) openLocalFile(chosen)
              }}
            />
          )}
          {isOpen && (
            <>
              <div style={shellStyles.separator} />
              <div style={shellStyles.fileInfoGroup}>
                <FileIcon style={shellStyles.fileIcon} />
                <span style={shellStyles.fileName}>{open.name}</span>
                {open.size !== null && <span style={shellStyles.fileSizeBadge}>{formatFileSize(open.size)}</span>}
                {summary && (
                  <div style={shellStyles.statsGroup}>
                    <span style={shellStyles.statDot}>·</span>
                    <StatItem value={formatCount(summary.rowCount)} label="rows" />
                    <span style={shellStyles.statDot}>·</span>
                    <StatItem value={String(summary.columns.length)} label="cols" />
                  </div>
                )}
              </div>
              <button type="button" style={shellStyles.iconButton} title="Close file" aria-label="Close file" onClick={closeFile}>
                <CloseIcon />
              </button>
            </>
          )}
        </div>
        <div style={shellStyles.toolbarRight}>
          <button type="button" style={shellStyles.iconButton} title="Settings" aria-label="Settings">
            <SettingsIcon />
          </button>
          <div style={shellStyles.aboutWrapper}>
            <button
              type="button"
              style={shellStyles.iconButton}
              title="About Tabrin"
              aria-label="About Tabrin"
              onClick={() => setAboutShown((shown) => !shown)}
            >
              <InfoIcon />
            </button>
            {aboutShown && <AboutPopover onClose={() => setAboutShown(false)} />}
          </div>
        </div>
      </div>
      <div style={shellStyles.content}>
        {isOpen ? (
          <TableView
            file={open.file ?? undefined}
            data={data}
            url={url}
            source={open.source ?? undefined}
            onMetadataLoad={onMetadataLoad}
            {...tableProps}
            style={tableFill}
          />
        ) : (
          <div style={shellStyles.dropZoneWrapper}>
            <DropZone
              onFileSelect={openLocalFile}
              onFilelessDrop={onRequestDropped ? () => void openFrom(onRequestDropped) : undefined}
              onCustomOpen={onRequestOpen ? () => void requestOpen() : undefined}
            />
          </div>
        )}
      </div>
    </div>
  )
}
