export { TableView, type TableViewProps } from './TableView.js'
