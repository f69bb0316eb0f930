import { type DragEvent, type KeyboardEvent, type MouseEvent, useRef, useState } from 'react'
import { dropZoneStyles } from './dropZoneStyles.js'
import { FileIcon } from './icons.js'

interface DropZoneProps {
  onFileSelect: (file: File) => void
  /**
   * Called for a drop that carries no file: the engine gives the page none of a drop from another
   * application, whose files the host's window keeps instead.
   */
  onFilelessDrop?: () => void
  /** Replaces the zone's own file picker (the host's open dialog). */
  onCustomOpen?: () => void
  /** Accepted name endings, compared exactly. */
  accept?: readonly string[]
  className?: string
  label?: string
  buttonLabel?: string
}

const defaultAccept = ['.parquet']

/** Whether a dropped file may be opened: only its name's ending counts, case included. */
function acceptsFile(file: File | undefined, accept: readonly string[]): file is File {
  return file !== undefined && accept.some((ending) => file.name.endsWith(ending))
}

export function DropZone({ onFileSelect, onFilelessDrop, onCustomOpen, accept = defaultAccept, className, label, buttonLabel }: DropZoneProps) {
  const [dragOver, setDragOver] = useState(false)
  const inputRef = useRef<HTMLInputElement>(null)

  const open = () => {
    if (onCustomOpen) onCustomOpen()
    else inputRef.current?.click()
  }
  const onDragOver = (event: DragEvent) => {
    event.preventDefault()
    event.stopPropagation()
    setDragOver(true)
  }
  const onDragLeave = (event: DragEvent) => {
    event.preventDefault()
    event.stopPropagation()
    setDragOver(false)
  }
  const onDrop = (event: DragEvent) => {
    event.preventDefault()
    event.stopPropagation()
    setDragOver(false)
    const first = event.dataTransfer?.files?.[0]
    if (first === undefined) onFilelessDrop?.()
    else if (acceptsFile(first, accept)) onFileSelect(first)
  }
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return
    event.preventDefault()
    open()
  }
  const onButtonClick = (event: MouseEvent) => {
    event.stopPropagation()
    open()
  }

  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={label ?? 'Drop a parquet file here or click to select'}
      className={className}
      style={dragOver ? { ...dropZoneStyles.zone, ...dropZoneStyles.zoneDragOver } : dropZoneStyles.zone}
      onDragOver={onDragOver}
      onDragLeave={onDragLeave}
      onDrop={onDrop}
      onClick={open}
      onKeyDown={onKeyDown}
    >
      <div style={dropZoneStyles.iconCircle}>
        <FileIcon size={32} strokeWidth={1.5} />
      </div>
      <div style={dropZoneStyles.textGroup}>
        <h2 style={dropZoneStyles.title}>{label ?? 'Open a Parquet file'}</h2>
        <p style={dropZoneStyles.hint}>Drag &amp; drop a .parquet file here, or click to browse</p>
      </div>
      <button type="button" style={dropZoneStyles.button} onClick={onButtonClick}>
        {buttonLabel ?? 'Choose file'}
      </button>
      <span style={dropZoneStyles.supportedLabel}>.parquet</span>
      <input
        ref={inputRef}
        type="file"
        accept={accept.join(',')}
        tabIndex={-1}
        hidden
        onClick={(event) => event.stopPropagation()}
        onChange={(event) => {
          const chosen = event.target.files?.[0]
          if (chosen) onFileSelect(chosen)
        }}
      />
    </div>
  )
}
